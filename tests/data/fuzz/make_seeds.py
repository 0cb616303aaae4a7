#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (scripts/fuzz), one folder each.

run/: a flags byte (bit 0: "," as the separator; see tests/fuzz/run_input.h), an answers byte (bit k % 8
accepts the save dialog of track k), the N,S and W,E texts (a length byte and
the text each), then a track file.
profile_file/: settings files as people and editors leave them.
correction_parser/: a separator byte (bit 0: ","), then a correction text.
"""
import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent
HEADER, SLOT = 68, 8044


def track_file(count, slots, size=None):
    data = bytearray(HEADER)
    struct.pack_into('<i', data, 56, count)
    for word, points in slots:
        slot = bytearray(SLOT)
        struct.pack_into('<I', slot, 0, word)
        for i, (lon, lat) in enumerate(points):
            struct.pack_into('<ii', slot, 44 + 8 * i, lon, lat)
        data += slot
    return bytes(data if size is None else data[:size])


def run_seed(track, ns=b'-0.01', we=b'-0.01', comma=False, answers=0xFF, formats=0):
    """formats: the flags' bits 1-7 (GPX, GeoJSON, CSV, without KML, a line colour; bits 6-7 the datum, 3 for cleaning)."""
    return bytes([(1 if comma else 0) | formats, answers, len(ns)]) + ns + bytes([len(we)]) + we + track


def write(folder, name, data):
    path = HERE / folder
    path.mkdir(exist_ok=True)
    (path / name).write_bytes(data)


example = [(419000000, 143600000), (0, 0)]
write('run', 'two-tracks', run_seed(track_file(2, [(2, example), (0, [])])))
write('run', 'cancel-first', run_seed(track_file(3, [(1, example), (0, []), (2, example)]), answers=0xFD))
write('run', 'count-zero', run_seed(track_file(0, [])))
write('run', 'count-negative', run_seed(track_file(-3, [(1, example)])))
write('run', 'more-counted-than-slots', run_seed(track_file(5, [(1, example), (1, example)])))
write('run', 'upper-half-of-count', run_seed(track_file(1, [(0x00010005, example)])))
write('run', 'reads-on-past-slot', run_seed(track_file(2, [(1200, example), (3, example)])))
write('run', 'short-file', run_seed(track_file(1, [(2, example)], size=HEADER + 50)))
write('run', 'header-only', run_seed(track_file(1, [], size=58)))
write('run', 'comma-texts', run_seed(track_file(1, [(2, example)]), ns=b'-0,01', we=b'1,5', comma=True))
write('run', 'bad-text', run_seed(track_file(1, [(2, example)]), ns=b'abc'))
write('run', 'huge-text', run_seed(track_file(1, [(2, example)]), we=b'1e30'))

# Every format but KMZ, with a line colour; and a latitude off the map, which
# GPX refuses in both runs alike (parallel_run shares these seeds).
write('run', 'formats-with-colour', run_seed(track_file(3, [(2, example), (0, []), (1200, example)]),
                                                     formats=0x2E))
write('run', 'latitude-off-the-map',
      run_seed(track_file(2, [(2, example), (1, [(0, 100 * 3_600_000)])]), formats=0x12))

# Every cleaning rule and a point limit, on a track cut short, a track read
# on past its slot, a repeat and a gap.
write('run', 'cleaning', run_seed(track_file(3, [(4, example + [(419000000, 143600000), (419360000, 143600000)]),
                                              (1200, example), (2, example)], size=HEADER + 2 * SLOT + 50),
                                  answers=0x35, formats=0xC2))

write('profile_file', 'plain', b'[CONFIG]\r\nN,S=-0.01\r\nW,E=-0.01\r\n')
write('profile_file', 'others-kept', b'; mine\n[other]\nkey=1\n\n[config]\n  n,s = " 0.5 "\n# note\n[more]\nx=y')
write('profile_file', 'duplicates-bom', b'\xef\xbb\xbf[CONFIG]\nW,E=1\n[CONFIG]\nN,S=2\nW,E=3\n')
write('profile_file', 'no-section', b'N,S=5\r\nstray line without break')
write('profile_file', 'long-value', b'[CONFIG]\nN,S=' + b'7' * 2100 + b'\n')
write('profile_file', 'empty', b'')

for name, sep, text in [('plain', 0, b'-0.01'), ('comma', 1, b'-0,01'), ('blanks', 0, b'  +1.5e-3  '),
                        ('lone-separator', 0, b'.'), ('exponent', 0, b'12E+4'), ('huge', 0, b'1e5000'),
                        ('tiny', 0, b'1e-4940'), ('many-digits', 0, b'0.' + b'3' * 60), ('bad', 0, b'1,5')]:
    write('correction_parser', name, bytes([sep]) + text)

#!/usr/bin/env python3
"""Writes the bundled sample track file and the golden KML documents.

sample.cld: three tracks of a walk through a park, in the logger's format
(68-byte header with the track count at offset 56, 8044-byte slots: count
word, 40-byte track header, 8 bytes per point, longitude then latitude, in
units of 1/3,600,000 degree).

one-point.kml, two-point.kml: the documents the converter must write for a
one-point and a two-point track, laid out line by line from the document's
description, independently of the converter's code.
"""
import math
import random
import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent
HEADER, SLOT, ROOM = 68, 8044, 1000


def track_file(tracks):
    data = bytearray(HEADER)
    struct.pack_into('<i', data, 56, len(tracks))
    for points in tracks:
        slot = bytearray(SLOT)
        struct.pack_into('<I', slot, 0, len(points))
        for i, (lon, lat) in enumerate(points[:ROOM]):
            struct.pack_into('<ii', slot, 44 + 8 * i, lon, lat)
        data += slot
    return bytes(data)


def walk(rng, lon, lat, steps, heading):
    """A walker's fixes, one every few metres, turning a little at each step."""
    points = []
    for _ in range(steps):
        heading += rng.uniform(-0.35, 0.35)
        metres = rng.uniform(3.0, 6.0)
        lat += metres * math.cos(heading) / 111_320
        lon += metres * math.sin(heading) / (111_320 * math.cos(math.radians(lat)))
        # the logger's raw values carry its calibration offsets
        points.append((round((lon + 0.097469471291) * 3_600_000), round((lat + 0.063011697876) * 3_600_000)))
    return points, lon, lat, heading


def sample():
    rng = random.Random(20261216)
    lon, lat, heading = 116.3905, 39.9990, 0.4
    tracks = []
    for steps in (120, 85, 150):
        points, lon, lat, heading = walk(rng, lon, lat, steps, heading)
        tracks.append(points)
        heading += math.pi / 2  # a rest, then off in another direction
    return track_file(tracks)


HEADER_TEMPLATE = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<kml ',
    'xmlns="http://earth.google.com/kml/2.1">',
    '<Document>',
    '\t<name>',
]
STYLE_AND_FOLDERS = [
    (0, '</name>'), (1, '<Style id="lineStyle">'), (2, '<LineStyle>'), (3, ''), (0, '<color>64eeee17</color>'),
    (3, ''), (0, '<width>6</width>'), (2, '</LineStyle>'), (1, '</Style>'), (1, '<Folder>'), (2, ''),
    (0, '<name>Tracks</name>'), (2, '<open>1</open>'), (2, '<Folder>'), (3, ''), (0, '<name>ACTIVE LOG</name>'),
    (2, '</Folder>'), (2, '<Folder>'), (3, ''), (0, '<name>ACTIVE LOG #2</name>'), (3, ''), (0, '<Placemark>'),
    (4, ''), (0, '<name>Path</name>'), (4, ''), (0, '<styleUrl>#lineStyle</styleUrl>'),
]
OPENING = '<LineString> <tessellate>1</tessellate> <coordinates>'
CLOSING = ' </coordinates></LineString> </Placemark>\t</Folder>\t</Folder> </Document></kml>'


def document(name, points):
    lines = HEADER_TEMPLATE + [''] + [name] + ['\t' * tabs + text for tabs, text in STYLE_AND_FOLDERS] + ['']
    lines += [OPENING] + [f'{lon},{lat},0 ' for lon, lat in points] + [CLOSING]
    return ''.join(line + '\r\n' for line in lines).encode('utf-8')


def main():
    (HERE / 'sample.cld').write_bytes(sample())
    (HERE / 'one-point.kml').write_bytes(document('/out/one', [('116.291389465332', '39.8258476257324')]))
    (HERE / 'two-point.kml').write_bytes(document('/out/day1', [
        ('116.291389465332', '39.8258476257324'),
        ('-0.097497247159481', '-0.0630394741892815'),
    ]))


if __name__ == '__main__':
    main()

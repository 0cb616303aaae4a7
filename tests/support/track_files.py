"""Track files built byte by byte for the Python tests: the readers' and the browser's."""

import math
import shutil
import struct

HEADER, SLOT = 68, 8044


def track_file(tracks):
    """A track file of the given tracks of (longitude, latitude) degrees. A
    track of more points than its slot holds runs on into the bytes after it,
    so it must be the last."""
    data = bytearray(HEADER)
    struct.pack_into('<i', data, 56, len(tracks))
    for points in tracks:
        slot = bytearray(max(SLOT, 44 + 8 * len(points)))
        struct.pack_into('<I', slot, 0, len(points))
        for i, (lon, lat) in enumerate(points):
            raw = (round((lon + 0.097469471291) * 3_600_000), round((lat + 0.063011697876) * 3_600_000))
            struct.pack_into('<ii', slot, 44 + 8 * i, *raw)
        data += slot
    return bytes(data)


def written_inputs(folder, fixtures, sample):
    """The fixtures' track files written into `folder`, in their order: each
    name's tracks, or the sample file copied where a name has None."""
    inputs = []
    for name, tracks in fixtures.items():
        path = folder / name
        if tracks is None:
            shutil.copyfile(sample, path)
        else:
            path.write_bytes(track_file(tracks))
        inputs.append(path)
    return inputs


def spiral(count, lon, lat):
    return [(lon + 0.00001 * i * math.cos(i / 300), lat + 0.00001 * i * math.sin(i / 300)) for i in range(count)]

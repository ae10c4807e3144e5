#!/usr/bin/env python3
"""Writes the system configurations that the examples' scenarios load.

The simulator window saves the same files ("Конф", "Сохранить конфиг.");
this script keeps them reproducible and readable as a table. Run it from the
source folder: python3 tools/example-configurations.py
"""
import struct

RAY_COUNT, PARAMETERS = 128, 40
LOOP, KEY, OUT, FLAG, TIME = 1, 2, 3, 4, 5
# Device kinds: loops and keys on a КМ-2 are 1; outputs: ЗР-1 1, КМ-2 2.
KM2, ZR1, OUT_KM2 = 1, 1, 2


def parameter(ptype, kind=0, state=0, device=0, value=0):
    return struct.pack("<BBBBB3xI", 1, ptype, kind, state, device, value)


def configuration(cycle_ms, rays):
    data = struct.pack("<II", cycle_ms, 1000)
    for ray in range(RAY_COUNT):
        function, params = rays.get(ray, (0, []))
        record = struct.pack("<BBxx", function, 1 if ray in rays else 0)
        record += b"".join(params) + bytes(12 * (PARAMETERS - len(params)))
        data += record
    assert len(data) == 61960
    return data


# The guarded zone on ray 3: loop 1 and key loop 2 of КМ-2 №1, the alarm
# lamp on ЗР-1 №1, the siren on КМ-2 №1, five seconds of siren.
GUARDED_ZONE = configuration(1000, {
    3: (0, [parameter(LOOP, KM2, 1, 1, 1), parameter(KEY, KM2, 1, 1, 2), parameter(OUT, ZR1, 1, 1, 1),
            parameter(OUT, OUT_KM2, 1, 1, 1), parameter(TIME, value=5)]),
})

# The office: intruder zone on ray 1, fire zone on ray 2 with smoke
# extraction three seconds after a fire, panic button on ray 3, water leak on ray 4.
MULTI_RAY = configuration(1000, {
    1: (0, [parameter(LOOP, KM2, 1, 1, 1), parameter(KEY, KM2, 1, 1, 2), parameter(OUT, ZR1, 1, 1, 1)]),
    2: (1, [parameter(LOOP, KM2, 1, 2, 1), parameter(OUT, OUT_KM2, 1, 2, 1), parameter(OUT, ZR1, 1, 2, 1),
            parameter(KEY, KM2, 1, 2, 2), parameter(FLAG, state=1), parameter(TIME, value=3)]),
    3: (2, [parameter(KEY, KM2, 1, 3, 1), parameter(KEY, KM2, 1, 3, 2)]),
    4: (3, [parameter(LOOP, KM2, 1, 4, 1), parameter(OUT, ZR1, 1, 4, 1)]),
})

if __name__ == "__main__":
    for name, data in (("guarded_zone", GUARDED_ZONE), ("multi_ray", MULTI_RAY)):
        with open(f"examples/{name}.t16cfg", "wb") as out:
            out.write(data)

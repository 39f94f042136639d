#!/usr/bin/env python3
"""Reference apparent places of date for the console's equinox test.

Computed with PyEphem (Debian's python3-ephem, the XEphem astronomy library): a separate
implementation of precession, nutation and annual aberration from the one the console links.
Prints one C++ initialiser line per case: name, UTC date, J2000 RA (hours), J2000 Dec
(degrees), apparent RA (hours) and Dec (degrees) of date.

    /usr/bin/python3 tools/make_equinox_reference.py
"""
import math

import ephem

# (name, J2000 right ascension "h:m:s", J2000 declination "d:m:s", UTC "yyyy/mm/dd hh:mm:ss")
CASES = [
    ("M 42", "5:35:17.3", "-5:23:28", "2026/12/15 00:00:00"),
    ("Polaris", "2:31:49.09", "89:15:50.8", "2026/12/15 00:00:00"),
    ("Polaris 2050", "2:31:49.09", "89:15:50.8", "2050/06/30 12:00:00"),
    ("sigma Octantis", "21:08:46.86", "-88:57:23.4", "2035/03/20 06:00:00"),
    ("just before 0h", "23:59:50.0", "10:00:00", "2026/12/15 00:00:00"),
    ("just after 0h", "0:00:10.0", "-10:00:00", "2040/09/01 18:00:00"),
    ("Sirius", "6:45:08.92", "-16:42:58.0", "2000/01/01 12:00:00"),
    ("Vega", "18:36:56.34", "38:47:01.3", "2010/07/01 00:00:00"),
    ("Canopus", "6:23:57.11", "-52:41:44.4", "2050/12/31 23:00:00"),
    ("M 31", "0:42:44.3", "41:16:09", "2020/10/15 22:00:00"),
    ("equator at 12h", "12:00:00.0", "0:00:00", "2045/01/01 00:00:00"),
]


def apparent(ra, dec, when):
    body = ephem.FixedBody()
    body._ra = ephem.hours(ra)
    body._dec = ephem.degrees(dec)
    body._epoch = ephem.J2000
    date = ephem.Date(when)
    # Without an observer the place is geocentric; epoch=date gives the equinox of date.
    body.compute(date, epoch=date)
    return body.g_ra, body.g_dec


def main():
    for name, ra, dec, when in CASES:
        app_ra, app_dec = apparent(ra, dec, when)
        print('    {"%s", "%s", %.9f, %.9f, %.9f, %.9f},' % (
            name, when, math.degrees(ephem.hours(ra)) / 15, math.degrees(ephem.degrees(dec)),
            math.degrees(app_ra) / 15, math.degrees(app_dec)))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The measures the data check (tools/check_data.py) holds the album's parts
to, on small pictures made here. Run by ctest (DataCheckMeasures)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np  # noqa: E402

import check_data  # noqa: E402

CREAM = np.array([250, 243, 223, 255], np.float32) / 255
SIZE = 40


def square(colour=(0.3, 0.2, 0.1)):
    """an opaque square on a clear picture, straight alpha"""
    a = np.zeros((SIZE, SIZE, 4), np.float32)
    a[8:32, 8:32, :3] = colour
    a[8:32, 8:32, 3] = 1
    return a


def halves(full, reach, bled=True):
    """the picture cut down the middle, each half reaching `reach` pixels
    past the cut; the clear pixels beyond keep the colour beneath them, or
    are black"""
    x = np.arange(SIZE)
    out = []
    for keep in (x < SIZE // 2 + reach, x >= SIZE // 2 - reach):
        half = full.copy()
        half[:, ~keep, 3] = 0
        if not bled:
            half[:, ~keep, :3] = 0
        out.append((half, 0, 0))
    return out


class Seams(unittest.TestCase):
    def test_cases(self):
        full = square((0.9, 0.85, 0.8))
        (left, _, _), (right, _, _) = halves(full, 2)
        cut = halves(full, 0)
        cases = [
            ('halves that share the cut\'s pixels out let the page through', cut, True),
            ('halves that overlap past the cut cover it', halves(full, 2), False),
            ('overlapping halves whose clear pixels are black: the filter darkens the upper edge',
             halves(full, 2, bled=False), True),
            ('overlapping halves cropped with clear pixels round them, placed where they belong',
             [(left[:, :24], 0, 0), (right[:, 16:], 16, 0)], False),
            ('halves cropped and placed a pixel apart', [(cut[0][0][:, :22], 0, 0), (cut[1][0][:, 18:], 19, 0)], True),
        ]
        for name, parts, seam in cases:
            with self.subTest(name):
                n = check_data.seam_pixels(full, parts)
                if seam:
                    self.assertGreater(n, check_data.SEAM_PIXELS)
                else:
                    self.assertEqual(n, 0)


class EdgeContrast(unittest.TestCase):
    def test_cases(self):
        light = square((0.97, 0.93, 0.8))
        rimmed = light.copy()
        rimmed[8:32, 8:32] = [0.2, 0.15, 0.1, 1]
        rimmed[10:30, 10:30, :3] = (0.97, 0.93, 0.8)
        cases = [
            ('a dark part', square(), 1.0),
            ('a cream part on cream', light, 0.0),
            ('a cream part with a dark rim', rimmed, 1.0),
        ]
        for name, full, expected in cases:
            with self.subTest(name):
                self.assertAlmostEqual(check_data.edge_contrast(full, full, 0, 0, CREAM), expected)

    def test_a_cut_edge_is_not_an_outer_edge(self):
        # the left half of a cream square with a dark rim: its light cut side
        # lies beside the other half, not beside the page
        rimmed = square((0.2, 0.15, 0.1))
        rimmed[10:30, 10:30, :3] = (0.97, 0.93, 0.8)
        self.assertAlmostEqual(check_data.edge_contrast(rimmed[:, :20], rimmed, 0, 0, CREAM), 1.0)


if __name__ == '__main__':
    unittest.main()

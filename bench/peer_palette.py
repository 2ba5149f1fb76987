#!/usr/bin/python3
"""The palette the way a Python user would write it, for the command line's benchmark.

For each image: Pillow opens it and fits it within 150 x 150 (thumbnail(), which has libjpeg
decode a JPEG at a reduced scale, as the tool does), scikit-learn's KMeans clusters its RGB
pixels (10 clusters, 10 initialisations, seed 42), and the centres, truncated, are printed as
codes, the largest cluster first. Needs Debian's python3-pil and python3-sklearn.

  /usr/bin/python3 bench/peer_palette.py IMAGE...
"""
import sys

import numpy as np
from PIL import Image
from sklearn.cluster import KMeans


def palette(path):
    with Image.open(path) as image:
        # Fitted before anything reads the pixels, so that a JPEG is decoded at a reduced scale.
        image.thumbnail((150, 150))
        pixels = np.asarray(image.convert('RGB')).reshape(-1, 3)
    kmeans = KMeans(n_clusters=10, n_init=10, random_state=42).fit(pixels)
    counts = np.bincount(kmeans.labels_, minlength=10)
    order = np.argsort(-counts, kind='stable')
    return ['%02x%02x%02x' % tuple(int(c) for c in kmeans.cluster_centers_[i]) for i in order]


def main():
    for path in sys.argv[1:]:
        for code in palette(path):
            print(path + '\t' + code)
    return 0


if __name__ == '__main__':
    sys.exit(main())

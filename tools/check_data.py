#!/usr/bin/python3
"""Checks the generated data, run by ctest from the repository root:

1. a sample rebuilt from the generators into a scratch folder equals the
   committed files (pictures pixel for pixel, sounds sample for sample,
   levels and lists byte for byte), and the level checker's play of the
   rebuilt sample levels gives the maxScore the level list holds;
2. every file a sprite, node file or list names exists, and every picture
   in both scales, the double one exactly twice the size;
3. every layout is valid (on the grid, no overlapping places, every tile
   resting on tiles below, a tile count the mode can clear);
4. no two levels share more than 75 % of their places, one laid over the
   other (tools/level_overlap.py); the figures are printed;
5. data/ stays under its 40 MB budget;
6. every generated file whose format takes a comment names its maker at
   its top, and a rebuilt file that differs names it too;
7. each artifact of the album put together from its parts shows no seam,
   every part's outer edge stands out on the win popup's cream and no part
   is a sliver.

Exits non-zero with one line per fault.

    check_data.py [--level-checker PATH]

The level checker is the built tools/level_checker; without the option,
$LEVEL_CHECKER or build/release/tools/level_checker.
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402

from artgen import (album, atlas, audio, backgrounds, common, faces, levels, lists, mapart, music,  # noqa: E402
                    shapes, tiles, ui)
import level_overlap  # noqa: E402

ROOT = common.ROOT
DATA = os.path.join(ROOT, 'data')
BUDGET = 40 * 1000 * 1000
faults = []


def fault(msg):
    faults.append(msg)


def rel(path):
    return os.path.relpath(path, ROOT)


def double_name(name):
    d, f = os.path.split(name)
    head, _, tail = f.partition('.')
    return os.path.join(d, head + '@2x.' + tail)


def check_picture(name, where):
    path = os.path.join(ROOT, name)
    if not os.path.isfile(path):
        fault(f'{where}: {name} is missing')
        return
    hi = os.path.join(ROOT, double_name(name))
    if not os.path.isfile(hi):
        fault(f'{where}: {double_name(name)} is missing')
        return
    with Image.open(path) as a, Image.open(hi) as b:
        if (a.size[0] * 2, a.size[1] * 2) != b.size:
            fault(f'{where}: {double_name(name)} is {b.size}, not twice {a.size}')


def check_named_file(name, where):
    if name.endswith(('.png', '.jpg')):
        check_picture(name, where)
    elif not os.path.isfile(os.path.join(ROOT, name)):
        fault(f'{where}: {name} is missing')


# ------------------------------------------------------------------ references

def check_node_files():
    """sprites, backgrounds and effects: every filename they hold exists"""
    files = (glob.glob(os.path.join(DATA, 'gfx', '**', '*.sprite.xml'), recursive=True)
             + glob.glob(os.path.join(DATA, 'scenes', 'game', 'backgrounds', '*.xml'))
             + glob.glob(os.path.join(DATA, 'effects', '*.xml'))
             + [os.path.join(DATA, 'scenes', 'game.sg.xml'), os.path.join(DATA, 'scenes', 'editor.sg.xml')]
             + glob.glob(os.path.join(DATA, 'scenes', 'ui', '*.xml'))
             + glob.glob(os.path.join(DATA, 'scenes', 'tutorials', '*.xml')))
    if not glob.glob(os.path.join(DATA, 'gfx', 'tiles', '*.sprite.xml')):
        fault('no tile sprites under data/gfx/tiles')
    for f in files:
        try:
            root = ET.parse(f).getroot()
        except ET.ParseError as e:
            fault(f'{rel(f)}: not XML ({e})')
            continue
        for el in root.iter():
            for key in ('filename', 'key_filename', 'keyFilename', 'action', 'content'):
                if key in el.attrib:
                    check_named_file(el.attrib[key], rel(f))
        if f.endswith('.sprite.xml'):
            names = [a.get('name') for a in root.iter() if a.get('name') in tiles.LOOKS]
            if sorted(names) != sorted(tiles.LOOKS):
                fault(f'{rel(f)}: looks {names}, expected {list(tiles.LOOKS)}')
    for f in glob.glob(os.path.join(DATA, '**', '*.atlas.xml'), recursive=True):
        root = ET.parse(f).getroot()
        image = root.get('imagePath')
        if not image or not os.path.isfile(os.path.join(DATA, 'atlases', image)):
            fault(f'{rel(f)}: atlas image {image} is missing')
        if '@2x' not in f and not os.path.isfile(double_name(f)):
            fault(f'{rel(f)}: no double-size atlas beside it')


def check_lists():
    for t in faces.TYPES:
        check_picture(f'data/gfx/tiles/labels/{t}.png', 'tile faces')
    with open(os.path.join(DATA, 'levels.json'), encoding='utf-8') as f:
        entries = json.load(f)
    if sorted(entries, key=int) != [str(i) for i in range(1, 145)]:
        fault('levels.json: the level uids are not 1..144')
    with open(os.path.join(DATA, 'artifact_parts.json'), encoding='utf-8') as f:
        parts = json.load(f)
    handed = []
    for uid, e in entries.items():
        for key, kind in (('filename', str), ('maxScore', int), ('artifacts', list)):
            if not isinstance(e.get(key), kind):
                fault(f'levels.json {uid}: "{key}" missing or not a {kind.__name__}')
        check_named_file(e['filename'], f'levels.json {uid}')
        if e.get('maxScore', 0) <= 0:
            fault(f'levels.json {uid}: maxScore {e.get("maxScore")}')
        for pid in e.get('artifacts', []):
            handed.append(pid)
            if pid not in parts:
                fault(f'levels.json {uid}: part {pid} is not in artifact_parts.json')
    if sorted(handed) != sorted(parts):
        fault('the levels do not hand out every artifact part exactly once')
    for pid in parts:
        check_picture(f'data/gfx/artifacts/{pid}.png', 'artifact_parts.json')
        group = '-'.join(pid.split('-')[:2])
        check_picture(f'data/gfx/artifacts/{group}.png', 'artifact_parts.json')
        if not re.match(r'^[1-9]/a[1-4]-[a-z]+-[1-4]$', pid):
            fault(f'artifact_parts.json: id {pid} does not read <place>/a<n>-<name>-<part>')
    with open(os.path.join(DATA, 'scenes', 'game', 'backgrounds', 'index.json'), encoding='utf-8') as f:
        names = json.load(f)
    for n in names:
        check_named_file(f'data/scenes/game/backgrounds/{n}', 'backgrounds index.json')
    cfg = lists.config()
    for name in cfg['music'].values():
        check_named_file(f'data/music/{name}.ogg', 'config.plist music')
    with open(os.path.join(DATA, 'locales', 'en_US', 'fonts.plist'), encoding='utf-8') as f:
        for font in re.findall(r'<string>([^<]+)</string>', f.read()):
            check_named_file(f'data/fonts/{font}', 'fonts.plist')
    for path in cfg['tutorials'].values():
        if not re.match(r'^data/scenes/tutorials/[a-z]+\.xml$', path):
            fault(f'config.plist: tutorial file name {path}')
        check_named_file(path, 'config.plist tutorials')
    return entries


def read_layout(path):
    with open(os.path.join(ROOT, path), encoding='utf-8') as f:
        text = f.read()
    root = ET.fromstring(text)
    d = root.find('dict')
    out = {}
    items = list(d)
    for k, v in zip(items[0::2], items[1::2]):
        if v.tag == 'integer':
            out[k.text] = int(v.text)
        elif v.tag == 'string':
            out[k.text] = v.text or ''
        elif v.tag == 'array':
            out[k.text] = [[int(x.text) for x in place] for place in v]
    return out, text


def check_layouts(entries):
    layouts = {}
    for uid, e in entries.items():
        lay, text = read_layout(e['filename'])
        where = e['filename']
        if not text.endswith('</plist>'):
            fault(f'{where}: does not end with </plist>')
        places = [tuple(p) for p in lay.get('places', [])]
        if any(len(p) != 3 for p in places):
            fault(f'{where}: a place is not [x, y, z]')
            continue
        layouts[int(uid)] = places
        try:
            shapes.validate(places)
        except shapes.LayoutError as err:
            fault(f'{where}: {err}')
        mode = lay.get('mode', 1)
        bears = lay.get('bearsCount', 0)
        n = len(places)
        if mode not in (1, 2, 3):
            fault(f'{where}: mode {mode}')
        if mode == 3 and not 1 <= bears < n // 2:
            fault(f'{where}: {bears} bears on {n} places')
        if (n - (bears if mode == 3 else 0)) % 2:
            fault(f'{where}: {n} places leave a tile without a partner')
        if n > 144:
            fault(f'{where}: {n} places, more than one deck')
        bg = lay.get('background', '')
        check_named_file(f'data/scenes/game/backgrounds/{bg}', where)
    check_overlap(layouts)


def check_overlap(layouts):
    pairs = level_overlap.all_pairs(dict(sorted(layouts.items())))
    print('level overlap:', level_overlap.summary(level_overlap.figures(pairs)))
    for (a, b), v in sorted(pairs.items()):
        if v > level_overlap.LIMIT:
            fault(f'levels {a} and {b} share {v:.1%} of their places, more than {level_overlap.LIMIT:.0%}')


# ------------------------------------------------------------------ the album's parts

# What a won part is shown on in the win popup.
POPUP_BACKGROUND = 'data/gfx/ui/panel_inner.png'
# A seam is a line along a cut, hundreds of pixels long; the palette's
# dithering leaves a few stray pixels and no more.
SEAM_PIXELS = 8
# The share of a part's outer edge that must stand out from the popup's
# cream at 3:1, the contrast asked of graphics that must be made out.
EDGE_CONTRAST = 3.0
EDGE_SHARE = 0.8


def straight(path):
    """a picture as the renderer holds it: straight-alpha RGBA in 0..1"""
    with Image.open(path) as im:
        return np.asarray(im.convert('RGBA'), np.float32) / 255


def drawn(a):
    """a straight-alpha picture as the renderer draws it half a texel off,
    premultiplied: its texture filter takes the mean of four texels, colour
    and alpha apart, so the colour of a clear texel beside the edge counts"""
    p = np.pad(a, ((1, 1), (1, 1), (0, 0)))
    s = (p[1:, 1:] + p[:-1, 1:] + p[1:, :-1] + p[:-1, :-1]) / 4
    s[..., :3] *= s[..., 3:4]
    return s


def luminance(rgb):
    """relative luminance of straight sRGB in 0..1"""
    lin = np.where(rgb <= 0.04045, rgb / 12.92, ((rgb + 0.055) / 1.055) ** 2.4)
    return lin @ np.array([0.2126, 0.7152, 0.0722], np.float32)


def seam_pixels(full, parts):
    """pixels of an artifact put together from its parts ((picture, x, y),
    straight alpha), drawn in two orders, where the page shows through
    (coverage short by more than 0.1 where the whole artifact is opaque) or
    the order shows (a part's edge drawn over its neighbour differs from the
    neighbour beneath it)"""
    full = drawn(full)
    size = full.shape[0]
    parts = [(drawn(a)[:size - y, :size - x], x, y) for a, x, y in parts]
    made = []
    for order in (parts, parts[::-1]):
        out = np.zeros_like(full)
        for a, x, y in order:
            box = out[y:y + a.shape[0], x:x + a.shape[1]]
            box[...] = a + box * (1 - a[..., 3:4])
        made.append(out)
    seam = np.abs(made[0] - made[1]).max(-1) > 0.1
    for out in made:
        seam |= (full[..., 3] >= 0.9) & (full[..., 3] - out[..., 3] > 0.1)
    return int(seam.sum())


def edge_contrast(part, full, x, y, background):
    """the share of a part's outer edge (its opaque pixels beside the page,
    not beside a neighbouring part) that stands out from the background;
    pictures in straight alpha"""
    h, w = part.shape[:2]
    page = np.pad(full[..., 3] < 0.35, 1, constant_values=True)
    beside = np.zeros_like(page)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            beside |= np.roll(np.roll(page, dy, 0), dx, 1)
    edge = (part[..., 3] >= 0.5) & beside[1:-1, 1:-1][y:y + h, x:x + w]
    if not edge.any():
        return 0.0
    seen = part[..., :3] * part[..., 3:4] + background[:3] * (1 - part[..., 3:4])
    lum, back = luminance(seen), luminance(background[:3])
    ratio = (np.maximum(lum, back) + 0.05) / (np.minimum(lum, back) + 0.05)
    return float((ratio[edge] >= EDGE_CONTRAST).mean())


def check_album():
    """every artifact put together from its parts shows no seam, at both
    scales; every part's outer edge stands out on the win popup and no part
    is a sliver"""
    with Image.open(os.path.join(ROOT, POPUP_BACKGROUND)) as im:
        background = np.asarray(im.convert('RGBA'), np.float32)[im.size[1] // 2, im.size[0] // 2] / 255
    with open(os.path.join(DATA, 'artifact_parts.json'), encoding='utf-8') as f:
        positions = json.load(f)
    groups = sorted({pid.rsplit('-', 1)[0] for pid in positions})
    seams, edges, shares = [], [], []
    for group in groups:
        ids = [pid for pid in sorted(positions) if pid.startswith(group + '-')]
        for suffix, k in (('', 1), ('@2x', 2)):
            full = straight(os.path.join(DATA, 'gfx', 'artifacts', f'{group}_full{suffix}.png'))
            parts = [(straight(os.path.join(DATA, 'gfx', 'artifacts', f'{pid}{suffix}.png')),
                      positions[pid]['x'] * k // 3, positions[pid]['y'] * k // 3) for pid in ids]
            n = seam_pixels(full, parts)
            seams.append((n, group + suffix))
            if n > SEAM_PIXELS:
                fault(f'album: {group}{suffix} put together from its parts shows a seam ({n} pixels)')
            if suffix:
                for pid, (a, x, y) in zip(ids, parts):
                    share = edge_contrast(a, full, x, y, background)
                    edges.append((share, pid))
                    if share < EDGE_SHARE:
                        fault(f'album: part {pid} fades into the win popup: {share:.0%} of its outer edge '
                              f'stands out at {EDGE_CONTRAST:g}:1, less than {EDGE_SHARE:.0%}')
                    part_share = float(a[..., 3].sum() / full[..., 3].sum())
                    shares.append((part_share, pid))
                    if part_share < album.MIN_SHARE:
                        fault(f'album: part {pid} holds {part_share:.0%} of its artifact, less than '
                              f'{album.MIN_SHARE:.0%}')
    print(f'album: most seam pixels {max(seams)[0]} ({max(seams)[1]}); least outer edge standing out '
          f'{min(edges)[0]:.0%} ({min(edges)[1]}); smallest part {min(shares)[0]:.0%} ({min(shares)[1]})')


# ------------------------------------------------------------------ the rebuilt sample

def pixels(path):
    with Image.open(path) as im:
        return np.asarray(im.convert('RGBA'))


def samples(path):
    out = subprocess.run(['oggdec', '-Q', '-R', '-o', '-', path], capture_output=True, check=True).stdout
    return np.frombuffer(out, '<i2')


def differs(name, what):
    """a fault in a rebuilt file, with what makes it: the file is not the place to mend"""
    fault(f'rebuild: {name}: {what}; {common.made_by(name) or "no step of tools/make_data.py is said to make it"}')


def compare(scratch, name):
    mine, theirs = os.path.join(scratch, name), os.path.join(ROOT, name)
    if not os.path.isfile(theirs):
        differs(name, 'is not committed')
        return
    if name.endswith('.png'):
        a, b = pixels(mine), pixels(theirs)
        if a.shape != b.shape or not np.array_equal(a, b):
            differs(name, 'sizes differ' if a.shape != b.shape else f'{int((a != b).any(-1).sum())} pixels differ')
    elif name.endswith('.ogg'):
        a, b = samples(mine), samples(theirs)
        if a.shape != b.shape or not np.array_equal(a, b):
            differs(name, 'the samples differ')
    else:
        with open(mine, 'rb') as f1, open(theirs, 'rb') as f2:
            if f1.read() != f2.read():
                differs(name, 'the bytes differ')


def check_headers():
    """every generated file whose format takes a comment says what makes it"""
    files = [os.path.relpath(f, ROOT) for f in glob.glob(os.path.join(DATA, '**', '*'), recursive=True)]
    for name in sorted(files + ['tools/levels_report.md']):
        if not name.endswith(('.xml', '.plist', '.md')) or common.maker(name) is None:
            continue
        with open(os.path.join(ROOT, name), encoding='utf-8') as f:
            head = [f.readline() for _ in range(2)]
        if f'<!-- {common.made_by(name)} -->\n' not in head:
            fault(f'{name}: its first lines do not say "{common.made_by(name)}"')


def rebuild_sample(entries, checker):
    with tempfile.TemporaryDirectory() as scratch:
        common.set_target_root(scratch)
        start = len(common.WRITTEN)
        for t in (1, 19, 34, 41, 42):
            common.save_pair(faces.draw_face(t), f'data/gfx/tiles/labels/{t}.png')
        common.save_pair(tiles.body('default', 'ivory'), 'data/gfx/tiles/tile.png')
        common.save_pair(tiles.body('locked', 'gold'), 'data/gfx/tiles/gold_locked.png')
        common.save_pair(tiles.glow(3 / tiles.GLOW_FRAMES), 'data/gfx/tiles/glow_3.png')
        common.write_text('data/gfx/tiles/tile.sprite.xml', tiles.sprite_xml('tile', True))
        ui.put(ui.button('pressed', 'orange'), 'button_orange_pressed', '')
        ui.put(ui.panel(), 'panel', '')
        atlas.make()
        backgrounds.make(only={'rome'})
        path, _ = mapart.sample_path()
        common.save_pair(mapart.paint_strip_panel(4, path, mapart.spots()), 'data/gfx/map/map_5.png', quantize=256)
        img = album.artifact(7, 2)
        common.save_pair(img, 'data/gfx/artifacts/7/a2-owl_full.png', quantize=256)
        for k, (p, x, y) in enumerate(album.pieces(7, 2, img)):
            album.save_piece(img, p, x, y, f'data/gfx/artifacts/7/a2-owl-{k + 1}.png')
        audio.make(names={'select', 'win', 'page_flip'})
        audio.encode('data/music/game.ogg', music.master('game'), 2, music.GAME['quality'], music.GAME['serial'])
        lists.make()
        variants = levels.recorded_variants()
        sample = [1, 11, 20, 77, 144]
        levels.make(only=set(sample), variants=variants)
        for name in common.WRITTEN[start:]:
            compare(scratch, name)
        common.set_target_root(ROOT)
        # maxScore comes from the level checker's play of the layouts
        if not checker or not os.access(checker, os.X_OK):
            fault(f'no level checker to replay maxScore with ({checker or "none given"})')
            return
        files = {i: os.path.join(scratch, f'data/levels/{i:03d}.plist') for i in sample}
        try:
            figures = levels.check_layouts(checker, files.values())
        except (RuntimeError, OSError, ValueError) as e:
            fault(f'the level checker failed: {e}')
            return
        for i, f in files.items():
            got = figures.get(f, {}).get('maxScore')
            if got != entries[str(i)]['maxScore']:
                fault(f'levels.json {i}: maxScore {entries[str(i)]["maxScore"]}, the level checker gives {got}')


def check_budget():
    total = 0
    for dirpath, _, files in os.walk(DATA):
        total += sum(os.path.getsize(os.path.join(dirpath, f)) for f in files)
    if total >= BUDGET:
        fault(f'data/ holds {total / 1e6:.1f} MB, over the {BUDGET / 1e6:.0f} MB budget')
    for f in glob.glob(os.path.join(DATA, '**', '*'), recursive=True):
        if f.endswith(('.jpg', '.jpeg', '.bmp', '.tga', '.wav', '.mp3')):
            fault(f'{rel(f)}: pictures ship as PNG and sounds as Ogg Vorbis')


def main():
    parser = argparse.ArgumentParser(description='Checks the generated data.')
    parser.add_argument('--level-checker', default=os.environ.get('LEVEL_CHECKER') or
                        os.path.join(ROOT, 'build', 'release', 'tools', 'level_checker'))
    args = parser.parse_args()
    os.chdir(ROOT)
    check_node_files()
    entries = check_lists()
    check_layouts(entries)
    check_budget()
    check_headers()
    check_album()
    rebuild_sample(entries, args.level_checker)
    for f in faults:
        print('FAULT', f)
    print(f'{len(faults)} faults')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())

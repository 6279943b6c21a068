#!/usr/bin/env python3
"""Shows that two builds open SVG files alike: `vmprobe import --json` of
each file through both probes must give the same bytes (output, errors and
exit code). The files: drawings written here (every element kind, arcs of
every flag, curves at many sizes, styles, `use`, texts, malformed XML), the
SVG fuzz corpora, the benchmark's 20 MB drawing when given, and with
--readers the HPGL, G-code and LCC fuzz corpora (they share the path
builder).

    scripts/svg/compare_import.py OLD/vmprobe NEW/vmprobe [--bench /tmp/vm_bench_20mb.svg] [--readers]
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HEAD = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
        'width="200mm" height="150mm" viewBox="0 0 200 150">\n')


def drawings():
    rnd = random.Random(5)
    out = {}
    body = []
    for large in (0, 1):
        for sweep in (0, 1):
            for rot in (0, 15, 90, 200):
                rx, ry = rnd.uniform(1, 40), rnd.uniform(1, 40)
                body.append(f'<path d="M{rnd.uniform(0, 100):.3f} {rnd.uniform(0, 100):.3f} '
                            f'A{rx:.4f} {ry:.4f} {rot} {large} {sweep} {rnd.uniform(0, 100):.3f} {rnd.uniform(0, 100):.3f}" '
                            'stroke="red" fill="none"/>')
    body.append('<path d="M10 10 a5 5 0 1 0 10 0 a3 9 30 0 1 -4 -4 A0 5 0 0 1 1 1 A1 1 0 0 1 500 500 z"/>')
    out['arcs.svg'] = HEAD + '\n'.join(body) + '</svg>\n'
    body = []
    for k in range(60):
        s = 10 ** rnd.uniform(-4, 5)
        body.append(f'<path transform="scale({s:.6g})" d="M0 0 C{rnd.uniform(-5, 5):.3f} {rnd.uniform(-5, 5):.3f} '
                    f'{rnd.uniform(-5, 5):.3f} {rnd.uniform(-5, 5):.3f} {rnd.uniform(-5, 5):.3f} {rnd.uniform(-5, 5):.3f} '
                    f'S1 2 3 4 Q5 5 6 1 T9 9 t2 2 c1 1 2 2 3 0 s 1 1 2 0 q 1 1 2 0"/>')
    out['curves.svg'] = HEAD + '\n'.join(body) + '</svg>\n'
    out['shapes.svg'] = HEAD + '''<style>.a{stroke:#0a0} #r{fill:blue} rect{stroke:teal}</style>
<g transform="translate(10,10) rotate(20) skewX(5)" stroke="red">
<rect x="1" y="1" width="20" height="10" rx="3" ry="1"/><rect id="r" width="5" height="5"/>
<rect width="6" height="4" rx="1"/><circle cx="5" cy="5" r="3"/><circle r="2" transform="scale(2,1)"/>
<ellipse cx="40" cy="30" rx="10" ry="5"/><ellipse rx="4" ry="9" transform="rotate(33)"/><ellipse rx="3" ry="3"/>
<line x1="1" y1="2" x2="30" y2="4" class="a"/><polyline points="0,0 5,5 10,0 15,5"/><polygon points="1 1 9 1 9 9"/>
<path d="M0 0 h10 v10 H0 Z m20 20 l5 5 5 -5 z M40 40 L50 40 L50 50 L40 50 L40 40"/>
</g>
<g display="none"><line x2="5"/></g><defs><g id="u"><circle r="1" fill="#abc"/><line x2="3" stroke="currentColor" color="#123"/></g></defs>
<use xlink:href="#u" x="50" y="50"/><use href="#u" transform="matrix(1 0.2 0 1 70 70)"/>
<svg x="100" y="10" width="20" height="20"><rect width="5" height="5" stroke="black"/></svg>
<text x="10" y="140" font-size="10" text-anchor="middle" font-family="'Arial Black', sans">Zażółć <tspan x="60" font-size="50%">gęślą</tspan></text>
<text transform="rotate(-30 50 50)" x="50" y="50" style="font-size:4mm;font-family:Serif">jaźń &amp; &lt;x&gt;</text>
<image href="a.png" width="5" height="5"/>
</svg>
'''
    out['a4.svg'] = ('<svg xmlns="http://www.w3.org/2000/svg" width="210mm" height="297mm" viewBox="0 0 210 297">'
                     '<line x1="10" y1="10" x2="200" y2="10" stroke="red"/></svg>')
    out['px.svg'] = ('<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600" viewBox="10 10 400 300" '
                     'preserveAspectRatio="xMinYMax slice"><circle cx="50" cy="50" r="20" stroke="#f00"/></svg>')
    out['nothing.svg'] = '<svg xmlns="http://www.w3.org/2000/svg"><image href="x.png"/></svg>'
    out['crlf.svg'] = ('\ufeff<?xml version="1.0" encoding="UTF-8"?>\r\n<!-- c -->\r\n' + HEAD.replace('\n', '\r\n') +
                       '<path d="M0 0\r\n L10 10\tL20 0" stroke="red"/>\r\n<text x="5" y="5"><![CDATA[a\r\nb]]></text>\r\n</svg>\r\n')
    out['bad_unclosed.svg'] = HEAD + '<g>\n<line x2="1"/>\n</svg>'
    out['bad_entity.svg'] = HEAD + '<text>&nbsp;</text></svg>'
    out['bad_utf8.svg'] = (HEAD + '<text>\udcc3(</text></svg>')
    out['bad_root.svg'] = '<?xml version="1.0"?>\n<html/>'
    out['dtd.svg'] = '<!DOCTYPE svg [<!ENTITY w "world">]>\n' + HEAD + '<text x="1" y="1">&w;</text></svg>'
    out['latin2.svg'] = '<?xml version="1.0" encoding="ISO-8859-2"?>' + HEAD + '<text x="1" y="1">\u0105\u0119</text></svg>'
    return out


def encode(name, text):
    if name == 'latin2.svg':
        return text.encode('iso-8859-2')
    return text.encode('utf-8', 'surrogateescape')


def run(probe, path):
    r = subprocess.run([probe, 'import', path, '--json', '--no-fonts'], capture_output=True)
    return r.returncode, r.stdout, r.stderr


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('old')
    ap.add_argument('new')
    ap.add_argument('--bench')
    ap.add_argument('--readers', action='store_true')
    a = ap.parse_args()
    files = []
    tmp = tempfile.mkdtemp(prefix='vm_svg_cmp_')
    for name, text in drawings().items():
        p = os.path.join(tmp, name)
        with open(p, 'wb') as f:
            f.write(encode(name, text))
        files.append(p)
    corpora = [('svg', '.svg'), ('svg_xml', '.svg')]
    if a.readers:
        corpora += [('hpgl', '.plt'), ('gcode', '.nc'), ('lcc', '.lcc')]
    for folder, ext in corpora:
        d = os.path.join(ROOT, 'fuzz', 'corpus', folder)
        for name in sorted(os.listdir(d)):
            p = os.path.join(tmp, folder + '_' + name + ext)
            with open(os.path.join(d, name), 'rb') as src, open(p, 'wb') as dst:
                dst.write(src.read())
            files.append(p)
    if a.bench:
        files.append(a.bench)
    bad = 0
    for p in files:
        if run(a.old, p) != run(a.new, p):
            print('DIFFERS:', p)
            bad += 1
    print(f'{len(files)} files, {bad} differ')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())

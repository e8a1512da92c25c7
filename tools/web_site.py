#!/usr/bin/env python3
"""Assembles the browser version's static site from the linked program, the generated data
and icons and the page's sources in platform/web/site.

Every file of one build carries the same build id, derived from the contents of all of
them: the page and the service worker hold it with the list of the site's files (size and
SHA-256), the script sets it when it runs, the program carries it in a custom section named
"velkaro-build" and the data holds it as the file velkaro.build. The page checks that they
agree before the game may start, and the worker names its cache after it. Every file the page
asks for carries the id in its address, so that no cache on the way can answer with another
build's file; the page runs its scripts only when they are the listed ones.

The music tracks stay out of the data the page loads before the menu: they are served as
files of their own and downloaded while the game runs.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

BUILD_MARK = '/*@VELKARO_BUILD@*/null'
SCRIPT_MARK = '@VELKARO_BUILD@'
# What the page needs before the play button: the program and the data.
CORE = ['velkaro-data.js', 'velkaro.data', 'velkaro.js', 'velkaro.wasm']
# The page's own scripts, in the order the page runs them (the web app's script, inlined in
# the page, runs them).
PAGE_SCRIPTS = ['boot.js', 'layout.js', 'touch.js', 'lifecycle.js', 'replays.js']
# Neither is kept by the service worker: the browser updates the worker's own script, and
# the page is kept under the list the worker holds.
UNLISTED = {'sw.js'}


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def files_under(folder):
    out = []
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            out.append(os.path.relpath(path, folder).replace(os.sep, '/'))
    return sorted(out)


def leb128(n):
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        if n:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def custom_section(name, payload):
    body = leb128(len(name)) + name + payload
    return b'\x00' + leb128(len(body)) + body


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--program', required=True, help='folder with the linked velkaro.js and velkaro.wasm')
    parser.add_argument('--loose', required=True, help="the data generator's loose files")
    parser.add_argument('--icons', required=True, help="the icon drawer's web icons")
    parser.add_argument('--sources', required=True, help='platform/web/site')
    parser.add_argument('--packager', required=True, help="emscripten's file_packager.py")
    parser.add_argument('--licence', required=True, help="the game's LICENSE, shipped with the site")
    parser.add_argument('--track', action='append', default=[], help='a music track served on its own')
    parser.add_argument('--out', required=True, help='the site folder to write')
    args = parser.parse_args()

    data = {name: read(os.path.join(args.loose, name)) for name in files_under(args.loose)}
    tracks = {}
    for name in args.track:
        if name not in data:
            sys.exit(f'web_site.py: the track {name} is not among the generated files')
        tracks[name] = os.path.basename(name)
    sources = {name: read(os.path.join(args.sources, name)) for name in files_under(args.sources)}
    icons = {name: read(os.path.join(args.icons, name)) for name in files_under(args.icons)}
    script = read(os.path.join(args.program, 'velkaro.js'))
    wasm = read(os.path.join(args.program, 'velkaro.wasm'))
    # The site carries the game's pictures and stb's code, so it carries their licences too.
    licence = {'LICENSE.txt': read(args.licence)}
    if SCRIPT_MARK.encode() not in script:
        sys.exit('web_site.py: velkaro.js has no place for the build id')

    digest = hashlib.sha256()
    for group in (data, sources, icons, licence, {'velkaro.js': script, 'velkaro.wasm': wasm}):
        for name in sorted(group):
            digest.update(name.encode() + b'\0' + hashlib.sha256(group[name]).digest())
    build_id = digest.hexdigest()[:16]

    if os.path.isdir(args.out):
        shutil.rmtree(args.out)
    os.makedirs(args.out)

    # The data without the tracks, with the id, packed for emscripten's file system.
    pack = os.path.join(os.path.dirname(os.path.abspath(args.out)), 'web-pack')
    if os.path.isdir(pack):
        shutil.rmtree(pack)
    for name, bytes_ in data.items():
        if name not in tracks:
            write(os.path.join(pack, name), bytes_)
    write(os.path.join(pack, 'velkaro.build'), build_id.encode())
    subprocess.run([sys.executable, args.packager, os.path.join(args.out, 'velkaro.data'),
                    '--preload', pack + '@/', '--js-output=' + os.path.join(args.out, 'velkaro-data.js')],
                   check=True, stdout=subprocess.DEVNULL)
    for name, site_name in tracks.items():
        write(os.path.join(args.out, site_name), data[name])
    write(os.path.join(args.out, 'velkaro.js'), script.replace(SCRIPT_MARK.encode(), build_id.encode()))
    write(os.path.join(args.out, 'velkaro.wasm'), wasm + custom_section(b'velkaro-build', build_id.encode()))
    for name, bytes_ in {**icons, **licence}.items():
        write(os.path.join(args.out, name), bytes_)
    for name in PAGE_SCRIPTS:
        if name not in sources:
            sys.exit(f'web_site.py: the page script {name} is missing')
    # The manifest names the app's icons, which the browser asks for.
    manifest = json.loads(sources['manifest.webmanifest'])
    for icon in manifest['icons']:
        icon['src'] += '?v=' + build_id
    sources['manifest.webmanifest'] = (json.dumps(manifest, indent=2, ensure_ascii=False) + '\n').encode()
    inlined = {'webapp.js', 'store.js', 'sw.js', 'index.html'}
    for name, bytes_ in sources.items():
        if name not in inlined:
            write(os.path.join(args.out, name), bytes_)

    def listing(names):
        files = {}
        for name in names:
            bytes_ = read(os.path.join(args.out, name))
            files[name] = {'size': len(bytes_), 'sha256': hashlib.sha256(bytes_).hexdigest()}
        return files

    build = {'id': build_id, 'core': CORE, 'scripts': PAGE_SCRIPTS, 'tracks': tracks,
             'files': listing(files_under(args.out))}
    store = sources['store.js'].decode()

    def with_build(text):
        if BUILD_MARK not in text:
            sys.exit('web_site.py: a site script has no place for the build list')
        return text.replace(BUILD_MARK, json.dumps(build, sort_keys=True))

    # The page holds the web app's script with the build's list; the files it links to carry
    # the build id.
    page = sources['index.html'].decode()
    tag = '<script src="webapp.js"></script>'
    if tag not in page:
        sys.exit('web_site.py: index.html does not load webapp.js')
    inline = '<script>\n' + store + with_build(sources['webapp.js'].decode()) + '</script>'
    page = page.replace(tag, '@WEBAPP@')
    if '<script src' in page:
        sys.exit('web_site.py: index.html loads a script of its own; the web app runs them (PAGE_SCRIPTS)')

    def of_build(m):
        if m.group(2) not in build['files']:
            sys.exit(f'web_site.py: index.html links to {m.group(2)}, which is not in the site')
        return f'{m.group(1)}="{m.group(2)}?v={build_id}"'
    page = re.sub(r'\b(href|src)="([^"]*)"', of_build, page)
    page = page.replace('@WEBAPP@', inline)
    write(os.path.join(args.out, 'index.html'), page.encode())

    build['files'] = listing(n for n in files_under(args.out) if n not in UNLISTED)
    worker = store + with_build(sources['sw.js'].decode())
    write(os.path.join(args.out, 'sw.js'), worker.encode())
    total = sum(f['size'] for f in build['files'].values())
    print(f'web site {build_id}: {len(build["files"]) + 1} files, {total / 1e6:.2f} MB')


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""The map pages in a real browser.

Debian's chromium, headless, loads each page from file:// with every request
logged over its DevTools protocol and the network cut off (a proxy that is not
there, and no name resolves; 127.0.0.1 alone is reached). A request for a file
beside the page, or for anything but a tile, fails the test, and so does a
script error. The polylines' vertices are read back through the browser and
compared with the GPX document's positions, and a screenshot must show the
track's colour at the vertices as the map projects them. A second run serves
tiles from a server on 127.0.0.1 (--tiles with its template) and finds them
under the track; a third serves them as a GCJ-02 map (--tiles-datum gcj02) and
finds the track drawn at the positions of the core's transform, as the GPX
document of --datum gcj02 holds them.

    map_page_test.py KLD2KML-CLI SAMPLE.cld [SCREENSHOT.png]

Exits 77 (skipped) when chromium is not installed.
"""
import http.server
import io
import json
import math
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request
import xml.etree.ElementTree as ET
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / 'support'))
from track_files import HEADER, SLOT, spiral, track_file, written_inputs  # noqa: E402

SKIPPED = 77
CHROMIUM = shutil.which('chromium')
if __name__ == '__main__' and not CHROMIUM:
    print('chromium is not installed: the map pages are not tried in a browser')
    sys.exit(SKIPPED)

import websocket  # python3-websocket
from PIL import Image  # python3-pil

CLI, SAMPLE = sys.argv[1], sys.argv[2]
SCREENSHOT = Path(sys.argv[3]) if len(sys.argv) > 3 else None
del sys.argv[1:]

WIDTH, HEIGHT = 1000, 700
# The page's plain background where no tile is (map_page.css), and the colour of the local server's tiles.
PLAIN = (0xec, 0xea, 0xe4)
TILE = (120, 200, 250)
GPX = '{http://www.topografix.com/GPX/1/1}'




def wrapped(lon):
    return (lon + 180) % 360 - 180


FIXTURES = {
    'sample.cld': None,
    'one.cld': [[(116.39129, 39.90750)]],
    'long.cld': [spiral(65535, 2.35, 48.85)],
    # Fiji: eastward over the antimeridian and back.
    'antimeridian.cld': [[(wrapped(179.90 + 0.02 * i), -16.8 + 0.01 * math.sin(i)) for i in range(12)] +
                         [(wrapped(180.12 - 0.02 * i), -16.75) for i in range(12)]],
    'a walk\'s "day" & <上海>.cld': [[(121.4737, 31.2304), (121.4800, 31.2350), (121.4770, 31.2390)]],
}


# A walk in Beijing with a gap of some 5 km in the middle: three points 85 m
# apart, the gap, three more. The words it is converted with, and the lines
# the page must draw of it.
GAP_WALK = [(116.390 + 0.001 * i, 39.9) for i in range(3)] + [(116.450 + 0.001 * i, 39.9) for i in range(3)]
GAP_CASES = (
    ('joined', (), 1),
    ('split at the gap', ('--split-gap', 1000), 2),
)


def run(*words):
    result = subprocess.run([CLI, *map(str, words)], capture_output=True)
    if result.returncode != 0:
        raise AssertionError(f'kld2kml-cli {words} failed: {result.stderr.decode()}')
    return result.stdout.decode()


def gpx_tracks(path):
    """Each track's (latitude, longitude) as the GPX document's texts read."""
    root = ET.parse(path).getroot()
    return [[(float(p.get('lat')), float(p.get('lon'))) for p in trk.iter(GPX + 'trkpt')]
            for trk in root.iter(GPX + 'trk')]


def gpx_parts(path):
    """Each track's parts, the number of points in each of its trksegs."""
    root = ET.parse(path).getroot()
    return [[len(list(seg.iter(GPX + 'trkpt'))) for seg in trk.iter(GPX + 'trkseg')] for trk in root.iter(GPX + 'trk')]


def direct():
    """An opener that uses no proxy, whatever the environment says."""
    return urllib.request.build_opener(urllib.request.ProxyHandler({}))


class Browser:
    """Chromium, headless, one page driven over the DevTools protocol."""

    def __init__(self, folder):
        self.profile = folder / 'profile'
        self.process = subprocess.Popen(
            [CHROMIUM, '--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run',
             '--no-default-browser-check', '--disable-extensions', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', '--disable-default-apps', '--mute-audio',
             '--hide-scrollbars', f'--user-data-dir={self.profile}', '--remote-debugging-port=0',
             # The network cut off: every request goes to a proxy that is not
             # there, and no name resolves; only 127.0.0.1 is reached.
             '--proxy-server=127.0.0.1:9', '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
             f'--window-size={WIDTH},{HEIGHT}', 'about:blank'],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = self.profile / 'DevToolsActivePort'
        deadline = time.monotonic() + 60
        while not port_file.exists() or not port_file.read_text().strip():
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise AssertionError('chromium did not open its DevTools port')
            time.sleep(0.1)
        port = int(port_file.read_text().split()[0])
        targets = json.load(direct().open(f'http://127.0.0.1:{port}/json/list', timeout=30))
        page = next(t for t in targets if t['type'] == 'page')
        self.socket = websocket.create_connection(page['webSocketDebuggerUrl'], timeout=120, suppress_origin=True)
        self.next_id = 0
        self.events = []
        for domain in ('Page', 'Network', 'Runtime'):
            self.call(f'{domain}.enable')
        self.call('Emulation.setDeviceMetricsOverride', width=WIDTH, height=HEIGHT, deviceScaleFactor=1,
                  mobile=False)

    def close(self):
        self.socket.close()
        self.process.terminate()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def receive(self):
        message = json.loads(self.socket.recv())
        if 'id' not in message:
            self.events.append(message)
        return message

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({'id': self.next_id, 'method': method, 'params': params}))
        while True:
            message = self.receive()
            if message.get('id') == self.next_id:
                if 'error' in message:
                    raise AssertionError(f'{method}: {message["error"]}')
                return message['result']

    def evaluate(self, expression):
        result = self.call('Runtime.evaluate', expression=expression, returnByValue=True)
        if 'exceptionDetails' in result:
            raise AssertionError(f'{expression}: {result["exceptionDetails"]}')
        return result['result'].get('value')

    def open(self, page):
        """Loads the page and waits until its map's tiles are settled, loaded or failed."""
        self.events = []
        self.call('Page.navigate', url=page.as_uri())
        # Generous: the test may share the machine with a whole build.
        deadline = time.monotonic() + 180
        while not any(e['method'] == 'Page.loadEventFired' for e in self.events):
            if time.monotonic() > deadline:
                raise AssertionError(f'{page.name} did not load')
            self.receive()
        while not self.evaluate('!!window.kld2kmlPage && kld2kmlPage.shown().kld2kmlTiles().settled'):
            if time.monotonic() > deadline:
                raise AssertionError(f'{page.name}: the map\'s tiles never settled')
            time.sleep(0.1)
        # Leaflet draws the line on the next animation frame.
        self.evaluate('new Promise(function (done) { requestAnimationFrame(function () { done(true); }); })')
        time.sleep(0.3)

    def requests(self):
        return [e['params']['request']['url'] for e in self.events if e['method'] == 'Network.requestWillBeSent']

    def script_errors(self):
        errors = [e['params']['exceptionDetails'] for e in self.events if e['method'] == 'Runtime.exceptionThrown']
        errors += [e['params'] for e in self.events
                   if e['method'] == 'Runtime.consoleAPICalled' and e['params']['type'] in ('error', 'assert')]
        return errors

    def screenshot(self):
        import base64
        data = base64.b64decode(self.call('Page.captureScreenshot', format='png')['data'])
        return data, Image.open(io.BytesIO(data)).convert('RGB')


class TileServer:
    """Tiles of one colour from 127.0.0.1, each request logged."""

    def __init__(self):
        picture = io.BytesIO()
        Image.new('RGB', (256, 256), TILE).save(picture, format='PNG')
        tile = picture.getvalue()
        self.paths = []
        paths = self.paths

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                paths.append(self.path)
                self.send_response(200)
                self.send_header('Content-Type', 'image/png')
                self.send_header('Content-Length', str(len(tile)))
                self.end_headers()
                self.wfile.write(tile)

            def log_message(self, *arguments):
                pass

        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        self.template = f'http://127.0.0.1:{self.server.server_address[1]}/{{z}}/{{x}}/{{y}}.png'
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class MapPageCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = Path(tempfile.mkdtemp(prefix='kld2kml-browser-'))
        cls.inputs = written_inputs(cls.folder, FIXTURES, SAMPLE)
        cls.browser = Browser(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        # The browser's helpers may still be leaving its profile for a moment.
        for _ in range(50):
            shutil.rmtree(cls.folder, ignore_errors=True)
            if not cls.folder.exists():
                break
            time.sleep(0.1)

    def pages(self, out, *words):
        """Each input's map pages and GPX documents, written into `out` with the words given."""
        for path in self.inputs:
            run('-q', '-f', 'html,gpx', '-o', self.folder / out, *words, path)
        return sorted((self.folder / out).glob('*.html'))

    def check_page(self, page, gpx=None, datum='wgs84'):
        """What every page must do: no script error, nothing fetched but tiles
        (of the sources it offers), the GPX document's positions as the lines'
        vertices; gives the vertices."""
        browser = self.browser
        browser.open(page)
        self.assertEqual(browser.script_errors(), [], page.name)
        expected_hosts = self.tile_hosts()
        self.assertEqual(browser.evaluate('kld2kmlPage.datum()'), datum, page.name)
        for url in browser.requests():
            if url.startswith('file:'):
                self.assertEqual(url, page.as_uri(), f'{page.name} asked for a file beside it')
            elif not url.startswith('data:'):
                host = urllib.parse.urlsplit(url).hostname
                self.assertIn(host, expected_hosts, f'{page.name} asked for {url}, which is no tile')
        # A split track's line holds a list of positions for each part: its vertices are theirs in turn.
        vertices = browser.evaluate(
            'kld2kmlPage.tracks.map(function (t) { var l = t.line.getLatLngs(); '
            'return (L.LineUtil.isFlat(l) ? l : [].concat.apply([], l)).map(function (p) { return [p.lat, p.lng]; }); })')
        expected = gpx_tracks(gpx or page.with_suffix('.gpx'))
        self.assertEqual(len(vertices), len(expected), page.name)
        for drawn, held in zip(vertices, expected):
            self.assertEqual(len(drawn), len(held), page.name)
            for i, ((lat, lng), (gpx_lat, gpx_lon)) in enumerate(zip(drawn, held)):
                self.assertEqual(lat, gpx_lat, f'{page.name}: point {i + 1}')
                # The longitude carried past ±180 is the GPX one a whole number
                # of turns off (within the step of the sum: one turn or more
                # past ±256 takes a coarser binade than the GPX's).
                if -180 <= lng < 180:
                    self.assertEqual(lng, gpx_lon, f'{page.name}: point {i + 1}')
                else:
                    turns = round((lng - gpx_lon) / 360)
                    self.assertNotEqual(turns, 0, f'{page.name}: point {i + 1}: {lng} for {gpx_lon}')
                    self.assertAlmostEqual(lng - 360 * turns, gpx_lon, delta=1e-12,
                                           msg=f'{page.name}: point {i + 1}: {lng} for {gpx_lon}')
                if i > 0:
                    self.assertLessEqual(abs(lng - drawn[i - 1][1]), 180, f'{page.name}: point {i + 1}')
        return vertices

    def tile_hosts(self):
        """The hosts of the page's tile sources, {s} spelled out (the user's own: 127.0.0.1 alone)."""
        sources = self.browser.evaluate(
            'JSON.parse(document.getElementById("kld2kml-data").textContent).sources')
        hosts = set()
        for source in sources:
            if source['name'] == 'own':
                hosts.add('127.0.0.1')
                continue
            for template in filter(None, (source['url'], source.get('labels'))):
                for letter in source['subdomains'] or 'abc':
                    hosts.add(urllib.parse.urlsplit(template.replace('{s}', letter)).hostname)
        return hosts

    @staticmethod
    def line_colour(track, background):
        """The colour a track's line shows over `background`: its colour at its opacity."""
        colour = tuple(int(track['color'][i:i + 2], 16) for i in (1, 3, 5))
        alpha = track['opacity']
        return tuple(round(alpha * c + (1 - alpha) * b) for c, b in zip(colour, background))

    def check_colour(self, page, shot, background):
        """The track's colour over `background` at its vertices as the map
        projects them, away from the markers and the controls."""
        track = self.browser.evaluate(
            'kld2kmlPage.tracks.map(function (t) { return { color: t.data.color, opacity: t.data.opacity, '
            'points: t.line.getLatLngs().map(function (p) { var c = kld2kmlPage.map.latLngToContainerPoint(p); '
            'return [c.x, c.y]; }) }; })[0]')
        controls = self.browser.evaluate(
            'Array.from(document.querySelectorAll(".leaflet-control")).map(function (e) { '
            'var r = e.getBoundingClientRect(); return [r.left - 8, r.top - 8, r.right + 8, r.bottom + 8]; })')
        want = self.line_colour(track, background)
        vertices = track['points']
        ends = (vertices[0], vertices[-1])
        # The vertices, and points every few pixels along the segments between them.
        points = []
        for (x0, y0), (x1, y1) in zip(vertices, vertices[1:]):
            steps = max(1, int(math.hypot(x1 - x0, y1 - y0) / 5))
            points += [(x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps) for k in range(steps)]
        points.append(vertices[-1])
        step = max(1, len(points) // 300)
        tried = matched = 0
        for x, y in points[::step]:
            if not (4 <= x < WIDTH - 4 and 4 <= y < HEIGHT - 4):
                continue
            if any(math.hypot(x - ex, y - ey) < 14 for ex, ey in ends):
                continue
            if any(l <= x <= r and t <= y <= b for l, t, r, b in controls):
                continue
            tried += 1
            got = shot.getpixel((round(x), round(y)))
            matched += max(abs(g - w) for g, w in zip(got, want)) <= 24
        self.assertGreaterEqual(tried, 5, f'{page.name}: too few vertices in view')
        self.assertGreaterEqual(matched, 0.9 * tried, f'{page.name}: {matched} of {tried} vertices show {want}')

    def test_offline_pages_draw_the_gpx_positions_on_a_plain_background(self):
        pages = self.pages('offline')
        self.assertEqual(len(pages), 3 + 1 + 1 + 1 + 1)
        for page in pages:
            with self.subTest(page=page.name):
                vertices = self.check_page(page)
                self.assertTrue(self.browser.evaluate('kld2kmlPage.noticeShown()'), page.name)
                notice = self.browser.evaluate('document.getElementById("kld2kml-notice").textContent')
                self.assertIn('could not be loaded', notice)
                if len(vertices[0]) > 1:
                    self.check_colour(page, self.browser.screenshot()[1], PLAIN)

    def test_a_track_split_at_its_gap_is_drawn_as_a_line_for_each_part(self):
        walk = self.folder / 'gap.cld'
        walk.write_bytes(track_file([GAP_WALK]))
        for what, words, lines in GAP_CASES:
            with self.subTest(what):
                out = self.folder / ('gap ' + what)
                run('-q', '-f', 'html,gpx', '-o', out, *words, walk)
                page = out / 'gap-1.html'
                self.check_page(page)
                # The parts the line holds are the GPX document's trksegs.
                parts = self.browser.evaluate(
                    '(function (l) { return L.LineUtil.isFlat(l) ? [l.length] : l.map(function (p) { return p.length; }); })'
                    '(kld2kmlPage.tracks[0].line.getLatLngs())')
                self.assertEqual(parts, gpx_parts(page.with_suffix('.gpx'))[0])
                self.assertEqual(len(parts), lines)
                # The path Leaflet drew: a move-to for each line.
                path = self.browser.evaluate('kld2kmlPage.tracks[0].line.getElement().getAttribute("d")')
                self.assertEqual(path.count('M'), lines, path)
                # Halfway across the gap (between the third and the fourth point), the line's
                # colour only where one line joins the parts.
                track = self.browser.evaluate(
                    '(function (t) { var p = t.wgs84, m = kld2kmlPage.map; '
                    'var a = m.latLngToContainerPoint(p[2]), b = m.latLngToContainerPoint(p[3]); '
                    'return { color: t.data.color, opacity: t.data.opacity, gap: [(a.x + b.x) / 2, (a.y + b.y) / 2] }; })'
                    '(kld2kmlPage.tracks[0])')
                x, y = (round(v) for v in track['gap'])
                shown = self.browser.screenshot()[1].getpixel((x, y))
                want = self.line_colour(track, PLAIN) if lines == 1 else PLAIN
                self.assertLessEqual(max(abs(g - w) for g, w in zip(shown, want)), 24, f'{what}: {shown} at {x},{y}')

    def test_the_page_speaks_chinese_in_a_chinese_browser(self):
        page = self.pages('words')[0]
        self.browser.call('Emulation.setUserAgentOverride', userAgent='Mozilla/5.0 (X11; Linux x86_64)',
                          acceptLanguage='zh-CN')
        try:
            self.check_page(page)
            self.assertEqual(self.browser.evaluate('navigator.language'), 'zh-CN')
            notice = self.browser.evaluate('document.getElementById("kld2kml-notice").textContent')
            self.assertIn('无法加载地图', notice)
            self.assertIn('长度', self.browser.evaluate('document.getElementById("kld2kml-facts").innerText'))
        finally:
            self.browser.call('Emulation.setUserAgentOverride', userAgent='', acceptLanguage='en-US')

    def test_facts_are_those_of_info_and_several_tracks_can_be_hidden(self):
        sample = self.folder / 'sample.cld'
        run('-q', '--one-file', '--palette', '-f', 'html,gpx', '-o', self.folder / 'one-file', sample)
        page = self.folder / 'one-file' / 'sample.html'
        self.check_page(page)
        facts = self.browser.evaluate('document.getElementById("kld2kml-facts").innerText')
        for line in run('--info', sample).splitlines()[:-1]:
            # "FILE: track N: P points, L m, latitude A to B, longitude C to D"
            words = line.split(': ')[2].replace(',', '').split()
            for number in (words[0], words[2], words[5], words[7], words[9], words[11]):
                self.assertIn(number, facts.split(), line)
        boxes = self.browser.evaluate('document.querySelectorAll("#kld2kml-facts input[type=checkbox]").length')
        self.assertEqual(boxes, 3)
        shown = ('kld2kmlPage.tracks.map(function (t) { return kld2kmlPage.map.hasLayer(t.line); })')
        self.assertEqual(self.browser.evaluate(shown), [True, True, True])
        self.browser.evaluate('document.querySelectorAll("#kld2kml-facts input")[1].click(), true')
        self.assertEqual(self.browser.evaluate(shown), [True, False, True])
        self.browser.evaluate('document.querySelectorAll("#kld2kml-facts input")[1].click(), true')
        data, _ = self.browser.screenshot()
        if SCREENSHOT:
            SCREENSHOT.write_bytes(data)

    def test_tiles_from_a_local_server_are_loaded_under_the_track(self):
        server = TileServer()
        try:
            pages = self.pages('local', '--tiles', server.template)
            for page in pages:
                with self.subTest(page=page.name):
                    before = len(server.paths)
                    self.check_page(page)
                    tiles = self.browser.evaluate('kld2kmlPage.shown().kld2kmlTiles()')
                    self.assertGreater(tiles['loaded'], 0, page.name)
                    self.assertEqual(tiles['failed'], 0, page.name)
                    self.assertFalse(self.browser.evaluate('kld2kmlPage.noticeShown()'), page.name)
                    # Leaflet's tiles are of the zoom rounded half up.
                    zoom = math.floor(self.browser.evaluate('kld2kmlPage.map.getZoom()') + 0.5)
                    self.assertTrue(server.paths[before:], page.name)
                    self.assertTrue(all(p.startswith(f'/{zoom}/') for p in server.paths[before:]), server.paths[before:])
                    _, shot = self.browser.screenshot()
                    self.assertEqual(shot.getpixel((WIDTH // 2 + 300, HEIGHT // 2 + 200)), TILE, page.name)
                    if 'one' not in page.name:
                        self.check_colour(page, shot, TILE)
        finally:
            server.close()


    def test_a_gcj02_map_draws_the_track_at_the_transforms_positions(self):
        if '--datum' not in run('--help'):
            self.skipTest('this kld2kml-cli has no --datum to give the transform\'s positions')
        server = TileServer()
        try:
            shanghai = self.folder / 'a walk\'s "day" & <上海>.cld'
            run('-q', '-f', 'html', '-o', self.folder / 'gcj02', '--tiles', server.template, '--tiles-datum', 'gcj02',
                shanghai)
            run('-q', '-f', 'gpx', '-o', self.folder / 'gcj02', '--datum', 'gcj02', shanghai)
            run('-q', '-f', 'gpx', '-o', self.folder / 'wgs84', shanghai)
            page = self.folder / 'gcj02' / 'a walk\'s "day" & <上海>-1.html'
            vertices = self.check_page(page, datum='gcj02')
            # Some hundreds of metres off the WGS-84 positions, as the transform has it in Shanghai.
            for (lat, lon), (wgs_lat, wgs_lon) in zip(vertices[0], gpx_tracks(self.folder / 'wgs84' / page.with_suffix('.gpx').name)[0]):
                metres = math.hypot((lat - wgs_lat) * 111_320, (lon - wgs_lon) * 111_320 * math.cos(math.radians(lat)))
                self.assertGreater(metres, 100)
                self.assertLess(metres, 1000)
            # Back on a WGS-84 map, the track is drawn at the GPS positions again.
            # The layer switcher's first map, OpenTopoMap, chosen as a user chooses it.
            self.browser.evaluate('document.querySelectorAll(".leaflet-control-layers-base input")[0].click(), true')
            self.assertEqual(self.browser.evaluate('kld2kmlPage.datum()'), 'wgs84')
            drawn = self.browser.evaluate('kld2kmlPage.tracks[0].line.getLatLngs().map(function (p) { return [p.lat, p.lng]; })')
            self.assertEqual([tuple(p) for p in drawn],
                             gpx_tracks(self.folder / 'wgs84' / page.with_suffix('.gpx').name)[0])
        finally:
            server.close()


if __name__ == '__main__':
    import urllib.parse  # noqa: F401 (urlsplit)
    unittest.main(verbosity=2)

// The map page's own script: draws the tracks of the page's data on a map with Leaflet.
(function () {
    "use strict";
    var data = JSON.parse(document.getElementById("kld2kml-data").textContent);
    // A name as the page shows it: its last part, the folders before it aside.
    function shortName(name) { return name.split(/[\\/]/).pop(); }
    var chinese = /^zh\b/i.test(navigator.language || "");
    var words = chinese ? {
        points: "点", length: "长度", latitude: "纬度", longitude: "经度", to: " 至 ",
        start: "起点", end: "终点", datum: { gcj02: "位置为 GCJ-02 坐标：只与高德等中国地图对齐。", bd09: "位置为 BD-09 坐标：与这里的地图都不对齐。" }, noMap: "无法加载地图（离线或被阻止）。轨迹画在空白背景上。"
    } : {
        points: "points", length: "length", latitude: "latitude", longitude: "longitude", to: " to ",
        start: "start", end: "end", datum: { gcj02: "Positions in GCJ-02: they line up with China's maps such as Amap's only.", bd09: "Positions in BD-09: they line up with none of these maps." }, noMap: "The map could not be loaded (offline or blocked). The track is drawn on a plain background."
    };

    // Each position list as Leaflet's [latitude, longitude] pairs, each
    // longitude carried past ±180 so that the line takes the short way round
    // from the one before it: a whole number of turns off the data's.
    function carried(flat) {
        var pairs = new Array(flat.length / 2);
        var turns = 0, previous = null;
        for (var i = 0; i < pairs.length; ++i) {
            // Each longitude is its data's plus whole turns, in one sum.
            var data = flat[2 * i + 1], longitude = data + 360 * turns;
            if (previous !== null) {
                while (longitude - previous > 180) longitude = data + 360 * --turns;
                while (longitude - previous < -180) longitude = data + 360 * ++turns;
            }
            pairs[i] = [flat[2 * i], longitude];
            previous = longitude;
        }
        return pairs;
    }

    var map = L.map("map", { zoomSnap: 0.25, worldCopyJump: false });
    L.control.scale({ imperial: !chinese }).addTo(map);

    // The tile layers, the one chosen first.
    var layers = {}, shown = null, datum = "wgs84";
    var notice = L.control({ position: "bottomleft" });
    notice.onAdd = function () {
        var box = L.DomUtil.create("div", "kld2kml-notice");
        box.id = "kld2kml-notice";
        box.textContent = words.noMap;
        return box;
    };
    var noticeShown = false;
    function showNotice(show) {
        if (show === noticeShown) return;
        noticeShown = show;
        if (show) notice.addTo(map); else notice.remove();
    }
    data.sources.forEach(function (source) {
        var options = { subdomains: source.subdomains || "abc", maxZoom: source.maxZoom, attribution: source.attribution, k: data.key || "" };
        var base = L.tileLayer(source.url, options);
        var layer = source.labels ? L.layerGroup([base, L.tileLayer(source.labels, options)]) : base;
        layer.kld2kmlDatum = source.gcj02 ? "gcj02" : "wgs84";
        layer.kld2kmlName = source.name;
        // No tile of the map shown has loaded and some have failed: the map could not be loaded.
        var loaded = 0, failed = 0, settled = false;
        base.on("loading", function () { settled = false; });
        base.on("tileload", function () { ++loaded; if (shown === layer) showNotice(false); });
        base.on("tileerror", function () { ++failed; });
        base.on("load", function () {
            settled = true;
            if (shown === layer && loaded === 0 && failed > 0) showNotice(true);
        });
        layer.kld2kmlTiles = function () { return { loaded: loaded, failed: failed, settled: settled }; };
        layers[chinese ? source.labelZh : source.label] = layer;
        if (source.name === data.tiles) shown = layer;
    });
    if (!shown) for (var first in layers) { shown = layers[first]; break; }

    // The tracks, each in its colour, with a start and an end marker.
    // A track split at its gaps is a line for each part.
    function inParts(track, positions) {
        if (!track.parts) return positions;
        var parts = [], begin = 0;
        track.parts.concat([positions.length]).forEach(function (end) {
            parts.push(positions.slice(begin, end));
            begin = end;
        });
        return parts;
    }
    var tracks = data.tracks.map(function (track) {
        var wgs84 = carried(track.positions);
        var gcj02 = track.gcj02 ? carried(track.gcj02) : wgs84;
        var style = { color: track.color, opacity: track.opacity, weight: track.width, lineJoin: "round", interactive: false };
        var line = L.polyline(inParts(track, wgs84), style);
        var start = L.circleMarker(wgs84[0], { radius: 6, color: "#ffffff", weight: 2, fillColor: "#2e9e44", fillOpacity: 1 });
        var end = L.circleMarker(wgs84[wgs84.length - 1], { radius: 6, color: "#ffffff", weight: 2, fillColor: "#c8302c", fillOpacity: 1 });
        start.bindTooltip(words.start);
        end.bindTooltip(words.end);
        var group = L.featureGroup([line, start, end]).addTo(map);
        return { data: track, line: line, start: start, end: end, group: group, wgs84: wgs84, gcj02: gcj02 };
    });

    // Every track in the datum of the map shown, so that it lines up with its roads.
    function drawIn(newDatum) {
        datum = newDatum;
        tracks.forEach(function (track) {
            var positions = datum === "gcj02" ? track.gcj02 : track.wgs84;
            track.line.setLatLngs(inParts(track.data, positions));
            track.start.setLatLng(positions[0]);
            track.end.setLatLng(positions[positions.length - 1]);
        });
    }
    map.on("baselayerchange", function (event) {
        shown = event.layer;
        showNotice(false);
        drawIn(shown.kld2kmlDatum);
    });

    // The facts box: the document's name and each track's facts; with
    // several tracks, a box beside each to show or hide it.
    var facts = L.control({ position: "topright" });
    facts.onAdd = function () {
        var box = L.DomUtil.create("div", "kld2kml-box");
        box.id = "kld2kml-facts";
        L.DomEvent.disableClickPropagation(box);
        L.DomEvent.disableScrollPropagation(box);
        var title = L.DomUtil.create("h1", "", box);
        title.textContent = shortName(data.name);
        if (data.datum) L.DomUtil.create("div", "kld2kml-datum", box).textContent = words.datum[data.datum];
        var list = L.DomUtil.create("ul", "", box);
        tracks.forEach(function (track) {
            var item = L.DomUtil.create("li", "", list);
            var label = L.DomUtil.create("label", "", item);
            if (tracks.length > 1) {
                var check = L.DomUtil.create("input", "", label);
                check.type = "checkbox";
                check.checked = true;
                check.addEventListener("change", function () {
                    if (check.checked) track.group.addTo(map); else track.group.remove();
                });
            }
            var swatch = L.DomUtil.create("span", "kld2kml-swatch", label);
            swatch.style.background = track.data.color;
            swatch.style.opacity = Math.max(track.data.opacity, 0.35);
            label.appendChild(document.createTextNode(shortName(track.data.name)));
            var lines = [track.data.points + " " + words.points + ", " + words.length + " " + track.data.length + " m"];
            if (track.data.bounds) {
                var b = track.data.bounds;
                lines.push(words.latitude + " " + b[0] + words.to + b[1]);
                lines.push(words.longitude + " " + b[2] + words.to + b[3]);
            }
            lines.forEach(function (text) {
                var line = L.DomUtil.create("div", "kld2kml-facts", item);
                line.textContent = text;
            });
        });
        return box;
    };
    facts.addTo(map);
    if (Object.keys(layers).length > 1) L.control.layers(layers, null, { collapsed: true }).addTo(map);

    drawIn(shown ? shown.kld2kmlDatum : "wgs84");
    var all = L.featureGroup(tracks.map(function (track) { return track.group; }));
    map.fitBounds(all.getBounds(), { padding: [24, 24], maxZoom: 16 });
    if (shown) shown.addTo(map);

    // What a test reads back through the browser.
    window.kld2kmlPage = {
        map: map, tracks: tracks, layers: layers,
        shown: function () { return shown; },
        datum: function () { return datum; },
        noticeShown: function () { return noticeShown; }
    };
})();

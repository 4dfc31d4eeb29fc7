// The live coverage page: reads api/coverage.json whenever api/events says there is a newer
// snapshot (or every 2 s when event streams are not to be had) and draws it. Every URL is
// relative, so the page works behind a reverse proxy's path prefix.
'use strict';

(function () {
  const BANDS = [25, 26, 27, 28, 29];
  // Drawn from the widest band up, so the lower bands stay visible on top of "all".
  const DRAW_ORDER = [29, 28, 27, 26, 25];
  const MAX_LAT = 85.05; // Web Mercator ends here
  const EARTH_RADIUS_NM = 6371008.8 / 1852;
  const POLL_MS = 2000;
  const STREAM_RETRY_MS = 10000;
  const GROWN_MS = 6000;
  const UNITS = {
    nm: {label: 'NM', perNm: 1},
    km: {label: 'km', perNm: 1.852},
    mi: {label: 'mi', perNm: 1.852 / 1.609344},
  };

  const store = {
    get(key, fallback) {
      try {
        const text = window.localStorage.getItem('rangeconv.' + key);
        return text === null ? fallback : JSON.parse(text);
      } catch (e) {
        return fallback;
      }
    },
    set(key, value) {
      try {
        window.localStorage.setItem('rangeconv.' + key, JSON.stringify(value));
      } catch (e) {
        // A private window may refuse storage; the page works without it.
      }
    },
  };

  const state = {
    snapshot: null,
    previous: null,
    drawnVersion: 0,
    unit: UNITS[store.get('unit', 'nm')] ? store.get('unit', 'nm') : 'nm',
    ticks: Object.assign({25: true, 26: true, 27: true, 28: true, 29: true}, store.get('ticks', {})),
    grown: new Map(), // band -> Map(bearing -> until, ms)
    firstDrawMarked: false,
    hoverBearing: null,
  };

  const $ = (id) => document.getElementById(id);

  // ---- geometry -------------------------------------------------------------------------

  function finite(x) {
    return typeof x === 'number' && Number.isFinite(x);
  }

  function clampLat(lat) {
    return Math.max(-MAX_LAT, Math.min(MAX_LAT, lat));
  }

  // Every longitude is drawn within 180 degrees of the station's, so an outline across the
  // antimeridian stays one shape.
  function unwrapLon(lon, stationLon) {
    return stationLon + ((((lon - stationLon + 540) % 360) + 360) % 360) - 180;
  }

  function toLatLng(lat, lon) {
    const station = state.snapshot.station;
    return [clampLat(lat), unwrapLon(lon, station.lon)];
  }

  const rad = (d) => (d * Math.PI) / 180;
  const deg = (r) => (r * 180) / Math.PI;

  function bearingTo(lat1, lon1, lat2, lon2) {
    const p1 = rad(lat1);
    const p2 = rad(lat2);
    const dl = rad(lon2 - lon1);
    const y = Math.sin(dl) * Math.cos(p2);
    const x = Math.cos(p1) * Math.sin(p2) - Math.sin(p1) * Math.cos(p2) * Math.cos(dl);
    if (y === 0 && x === 0) return null;
    return (deg(Math.atan2(y, x)) + 360) % 360;
  }

  function destination(lat, lon, bearing, nm) {
    const d = nm / EARTH_RADIUS_NM;
    const p1 = rad(lat);
    const t = rad(bearing);
    const sp2 = Math.sin(p1) * Math.cos(d) + Math.cos(p1) * Math.sin(d) * Math.cos(t);
    const p2 = Math.asin(Math.max(-1, Math.min(1, sp2)));
    const l2 =
      rad(lon) + Math.atan2(Math.sin(t) * Math.sin(d) * Math.cos(p1), Math.cos(d) - Math.sin(p1) * sp2);
    return [deg(p2), deg(l2)];
  }

  // Runs of consecutive bearings with data, going round past 359 to 0; a full circle is one run
  // flagged closed.
  function runsOf(bearings) {
    const has = (i) => bearings[i] !== null && bearings[i] !== undefined;
    const n = bearings.length;
    let start = -1;
    for (let i = 0; i < n; ++i) {
      if (!has(i)) {
        start = (i + 1) % n;
        break;
      }
    }
    if (start < 0) return n ? [{closed: true, indices: [...Array(n).keys()]}] : [];
    const runs = [];
    let current = null;
    for (let k = 0; k < n; ++k) {
      const i = (start + k) % n;
      if (has(i)) {
        if (!current) {
          current = {closed: false, indices: []};
          runs.push(current);
        }
        current.indices.push(i);
      } else {
        current = null;
      }
    }
    return runs;
  }

  // Each run is a fan from the station through its points, so that a gap between two runs
  // stays a gap rather than a chord.
  function fanRings(bearings) {
    const station = state.snapshot.station;
    const centre = toLatLng(station.lat, station.lon);
    return runsOf(bearings).map((run) => {
      const points = run.indices.map((i) => toLatLng(bearings[i].lat, bearings[i].lon));
      return run.closed ? points : [centre, ...points];
    });
  }

  // Ring steps of 1, 2 or 5 times a power of ten: at most seven rings out to `max`.
  function ringStep(max) {
    if (!(max > 0)) return 1;
    let power = Math.pow(10, Math.floor(Math.log10(max)) - 1);
    for (;;) {
      for (const m of [1, 2, 5]) {
        const step = m * power;
        if (Math.ceil(max / step) <= 7) return step;
      }
      power *= 10;
    }
  }

  // ---- formatting -----------------------------------------------------------------------

  function fixed(x, digits) {
    return finite(x) ? x.toFixed(digits) : '–';
  }

  function grouped(n) {
    if (!finite(n)) return '–';
    return Math.round(n)
      .toString()
      .replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  }

  function inUnit(nm) {
    return nm * UNITS[state.unit].perNm;
  }

  function rangeText(nm) {
    if (!finite(nm)) return '–';
    if (state.unit === 'nm') return `${nm.toFixed(1)} NM (${(nm * 1.852).toFixed(1)} km)`;
    return `${inUnit(nm).toFixed(1)} ${UNITS[state.unit].label} (${nm.toFixed(1)} NM)`;
  }

  function shortRange(nm) {
    return finite(nm) ? `${inUnit(nm).toFixed(1)} ${UNITS[state.unit].label}` : '–';
  }

  function utc(text) {
    if (typeof text !== 'string') return '–';
    const m = /^(\d{4}-\d\d-\d\d)T(\d\d:\d\d:\d\d)/.exec(text);
    return m ? `${m[1]} ${m[2]} UTC` : text;
  }

  function position(lat, lon) {
    if (!finite(lat) || !finite(lon)) return '–';
    const ns = lat >= 0 ? 'N' : 'S';
    const ew = lon >= 0 ? 'E' : 'W';
    return `${Math.abs(lat).toFixed(4)}° ${ns} ${Math.abs(lon).toFixed(4)}° ${ew}`;
  }

  function element(tag, attrs, text) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  const SVG_NS = 'http://www.w3.org/2000/svg';
  function svgElement(tag, attrs) {
    const e = document.createElementNS(SVG_NS, tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    return e;
  }

  // ---- the map --------------------------------------------------------------------------

  const map = L.map('map', {zoomControl: true, worldCopyJump: false, attributionControl: true});
  map.attributionControl.setPrefix(false);
  map.createPane('basemap');
  map.getPane('basemap').style.zIndex = 250;
  const baseRenderer = L.canvas({pane: 'basemap', padding: 0.2});
  const coverage = L.layerGroup().addTo(map);
  const overlays = L.layerGroup().addTo(map);
  const grownLayer = L.layerGroup().addTo(map);
  const hoverLayer = L.layerGroup().addTo(map);
  let baseLayer = null;
  let baseKind = null;
  // The view follows the coverage as it grows, until the user pans or zooms.
  let fittedNm = 0;
  let fitting = false;
  let userMoved = false;
  map.on('zoomstart movestart', () => {
    if (!fitting) userMoved = true;
  });

  // Leaflet 1.9.4 points a tile it drops at a data: image, which the server's content security
  // policy refuses (and the console reports); dropping the address stops the load as well.
  const TileLayer = L.TileLayer.extend({
    _abortLoading() {
      for (const key of Object.keys(this._tiles)) {
        const tile = this._tiles[key];
        if (tile.coords.z === this._tileZoom) continue;
        const el = tile.el;
        el.onload = L.Util.falseFn;
        el.onerror = L.Util.falseFn;
        if (!el.complete) {
          el.removeAttribute('src');
          L.DomUtil.remove(el);
          delete this._tiles[key];
          this.fire('tileabort', {tile: el, coords: tile.coords});
        }
      }
    },
    _removeTile(key) {
      const tile = this._tiles[key];
      if (!tile) return;
      tile.el.removeAttribute('src');
      L.GridLayer.prototype._removeTile.call(this, key);
    },
  });

  function showBaseMap(snapshot) {
    const kind = snapshot.tiles ? 'tiles:' + snapshot.tiles : 'atlas';
    if (kind === baseKind) return;
    baseKind = kind;
    if (baseLayer) map.removeLayer(baseLayer);
    baseLayer = null;
    if (snapshot.tiles) {
      baseLayer = new TileLayer(snapshot.tiles, {attribution: 'your tile server', maxZoom: 18}).addTo(map);
      return;
    }
    fetch('vendor/world-atlas/countries-50m.json')
      .then((r) => {
        if (!r.ok) throw new Error(`the base map: HTTP ${r.status}`);
        return r.json();
      })
      .then((topo) => {
        if (baseKind !== 'atlas') return;
        const land = topojson.feature(topo, topo.objects.land);
        const borders = topojson.mesh(topo, topo.objects.countries, (a, b) => a !== b);
        const group = L.layerGroup();
        // The world three times over, so a station near the antimeridian has coasts on both sides.
        for (const shift of [-360, 0, 360]) {
          const coordsToLatLng = (c) => L.latLng(c[1], c[0] + shift);
          L.geoJSON(land, {
            coordsToLatLng,
            renderer: baseRenderer,
            interactive: false,
            style: {stroke: false, fill: true, fillColor: '#e4e1d6', fillOpacity: 1},
          }).addTo(group);
          L.geoJSON(borders, {
            coordsToLatLng,
            renderer: baseRenderer,
            interactive: false,
            style: {color: '#b3ad9c', weight: 0.7, fill: false},
          }).addTo(group);
        }
        group.addTo(map);
        baseLayer = group;
        map.attributionControl.addAttribution('Natural Earth');
        document.body.setAttribute('data-basemap', 'drawn');
        performance.mark('rangeconv-basemap');
      })
      .catch((e) => showProblem(e.message));
  }

  function bandOf(snapshot, number) {
    return snapshot.layers.find((l) => l.layer === number);
  }

  function farthestNm(snapshot) {
    let max = 0;
    for (const layer of snapshot.layers) {
      if (layer.stats && finite(layer.stats.max_range_nm)) max = Math.max(max, layer.stats.max_range_nm);
    }
    return max;
  }

  function drawCoverage(snapshot) {
    coverage.clearLayers();
    overlays.clearLayers();
    const station = snapshot.station;
    const centre = toLatLng(station.lat, station.lon);

    for (const number of DRAW_ORDER) {
      const layer = bandOf(snapshot, number);
      if (!layer || !state.ticks[number]) continue;
      const rings = fanRings(layer.bearings);
      if (rings.length) {
        L.polygon(rings, {
          className: `band band-${number}`,
          color: layer.colour,
          weight: 1.5,
          fillColor: layer.colour,
          fillOpacity: number === 29 ? 0.1 : 0.18,
          interactive: false,
          smoothFactor: 0.3,
        }).addTo(coverage);
      }
      const compared = snapshot.compare && snapshot.compare.layers.find((l) => l.layer === number);
      if (compared) {
        const ghost = fanRings(compared.bearings);
        if (ghost.length) {
          L.polygon(ghost, {
            className: `ghost ghost-${number}`,
            color: layer.colour,
            weight: 1.5,
            dashArray: '5 4',
            fill: false,
            interactive: false,
            smoothFactor: 0.3,
          }).addTo(overlays);
        }
      }
    }

    if (snapshot.theoretical) {
      for (const ring of snapshot.theoretical.rings) {
        const layer = bandOf(snapshot, ring.layer);
        const points = ring.points.filter((p) => finite(p[0]) && finite(p[1])).map((p) => toLatLng(p[0], p[1]));
        if (points.length < 2) continue;
        L.polygon(points, {
          className: 'theoretical',
          color: layer ? layer.colour : '#555555',
          weight: 1,
          dashArray: '1 4',
          fill: false,
          interactive: false,
        })
          .bindTooltip(`${ring.alt_ft} ft theoretical`, {sticky: true})
          .addTo(overlays);
      }
    }

    // Range rings in the chosen unit, from the farthest point of any band so they stay put
    // while bands are ticked on and off.
    const maxUnit = inUnit(farthestNm(snapshot));
    const step = ringStep(maxUnit || 50);
    const rings = Math.max(1, Math.ceil((maxUnit || 50) / step));
    for (let k = 1; k <= rings; ++k) {
      const nm = (k * step) / UNITS[state.unit].perNm;
      const points = [];
      for (let b = 0; b < 360; b += 3) {
        const p = destination(station.lat, station.lon, b, nm);
        points.push(toLatLng(p[0], p[1]));
      }
      L.polygon(points, {className: 'range-ring', color: '#6d6d6d', weight: 0.8, fill: false, interactive: false}).addTo(
        overlays
      );
      const north = destination(station.lat, station.lon, 0, nm);
      if (Math.abs(north[0]) < MAX_LAT) {
        L.marker(toLatLng(north[0], north[1]), {
          interactive: false,
          keyboard: false,
          icon: L.divIcon({className: 'ring-label', html: `${k * step} ${UNITS[state.unit].label}`, iconSize: null}),
        }).addTo(overlays);
      }
    }
    L.circleMarker(centre, {className: 'station', radius: 4, color: '#202020', weight: 2, fillColor: '#ffffff', fillOpacity: 1, interactive: false}).addTo(
      overlays
    );

    const farthest = Math.max(farthestNm(snapshot), 20);
    if (!userMoved && (fittedNm === 0 || farthest > fittedNm * 1.25)) {
      fittedNm = farthest;
      const reach = farthest * 1.05;
      const north = clampLat(destination(station.lat, station.lon, 0, reach)[0]);
      const south = clampLat(destination(station.lat, station.lon, 180, reach)[0]);
      const east = destination(station.lat, station.lon, 90, reach);
      const west = destination(station.lat, station.lon, 270, reach);
      const dLon = Math.min(179, Math.abs(unwrapLon(east[1], station.lon) - station.lon));
      fitting = true;
      try {
        map.fitBounds(
          [
            [Math.min(north, south, centre[0]), centre[1] - dLon],
            [Math.max(north, south, centre[0]), centre[1] + dLon],
          ],
          {animate: false}
        );
      } finally {
        fitting = false;
      }
    }
  }

  // Bearings that reach farther than in the snapshot before, marked for some seconds.
  function noteGrowth(previous, snapshot) {
    if (!previous) return;
    const now = Date.now();
    for (const layer of snapshot.layers) {
      const before = bandOf(previous, layer.layer);
      if (!before) continue;
      let marks = state.grown.get(layer.layer);
      if (!marks) state.grown.set(layer.layer, (marks = new Map()));
      layer.bearings.forEach((b, i) => {
        const old = before.bearings[i];
        if (b && (!old || b.nm > old.nm)) marks.set(i, now + GROWN_MS);
      });
    }
  }

  function drawGrowth() {
    grownLayer.clearLayers();
    const snapshot = state.snapshot;
    if (!snapshot) return;
    const now = Date.now();
    const station = snapshot.station;
    let next = Infinity;
    for (const [number, marks] of state.grown) {
      const layer = bandOf(snapshot, number);
      for (const [i, until] of marks) {
        if (until <= now) {
          marks.delete(i);
          continue;
        }
        next = Math.min(next, until);
        if (!layer || !state.ticks[number] || !layer.bearings[i]) continue;
        const p = layer.bearings[i];
        L.polyline([toLatLng(station.lat, station.lon), toLatLng(p.lat, p.lon)], {
          className: `grown grown-${number}`,
          color: layer.colour,
          weight: 4,
          opacity: 0.9,
          interactive: false,
        }).addTo(grownLayer);
        L.circleMarker(toLatLng(p.lat, p.lon), {className: 'grown-point', radius: 6, color: layer.colour, weight: 2, fillOpacity: 0.4, interactive: false}).addTo(
          grownLayer
        );
      }
    }
    clearTimeout(drawGrowth.timer);
    if (next < Infinity) drawGrowth.timer = setTimeout(drawGrowth, next - now + 20);
  }

  // ---- hover ----------------------------------------------------------------------------

  // The pointed bearing's reports, in a box on the map where the eye already is.
  const HoverBox = L.Control.extend({
    options: {position: 'bottomleft'},
    onAdd() {
      const box = L.DomUtil.create('section', 'hover');
      box.id = 'hover';
      box.setAttribute('aria-live', 'polite');
      box.hidden = true;
      L.DomEvent.disableClickPropagation(box);
      L.DomEvent.disableScrollPropagation(box);
      return box;
    },
  });
  new HoverBox().addTo(map);

  function hideBearing() {
    hoverLayer.clearLayers();
    state.hoverBearing = null;
    $('hover').hidden = true;
  }

  function showBearing(bucket) {
    const snapshot = state.snapshot;
    const box = $('hover');
    hoverLayer.clearLayers();
    if (!snapshot || bucket === null) return;
    state.hoverBearing = bucket;
    box.hidden = false;
    box.replaceChildren(element('h2', {}, `Bearing ${bucket}°`));
    const station = snapshot.station;
    const farthest = Math.max(farthestNm(snapshot), 20);
    const tip = destination(station.lat, station.lon, bucket, farthest * 1.05);
    L.polyline([toLatLng(station.lat, station.lon), toLatLng(tip[0], tip[1])], {
      className: 'hover-spoke',
      color: '#303030',
      weight: 1,
      dashArray: '2 3',
      interactive: false,
    }).addTo(hoverLayer);
    const list = element('dl', {class: 'hover-list'});
    for (const number of BANDS) {
      const layer = bandOf(snapshot, number);
      if (!layer || !state.ticks[number]) continue;
      const p = layer.bearings[bucket];
      const dt = element('dt', {}, number === 29 ? 'All' : layer.name);
      dt.style.borderLeftColor = layer.colour;
      list.append(dt);
      const dd = element('dd', {'data-band': String(number)});
      if (!p) {
        dd.textContent = 'no report';
      } else {
        const details = [
          position(p.lat, p.lon),
          finite(p.alt) ? `${grouped(p.alt)} ft` : 'altitude unknown',
          p.time ? utc(p.time) : 'time unknown',
          p.address ? p.address : 'aircraft unknown',
        ];
        dd.append(element('strong', {}, rangeText(p.nm)), element('br'), element('span', {class: 'details'}, details.join(' · ')));
        L.circleMarker(toLatLng(p.lat, p.lon), {className: 'hover-point', radius: 4, color: layer.colour, weight: 2, fillOpacity: 1, interactive: false}).addTo(
          hoverLayer
        );
      }
      list.append(dd);
    }
    box.append(list);
  }

  function bucketAt(latlng) {
    const snapshot = state.snapshot;
    if (!snapshot) return null;
    const s = snapshot.station;
    const b = bearingTo(s.lat, s.lon, latlng.lat, latlng.lng);
    return b === null ? null : Math.round(b) % 360;
  }

  map.on('mousemove click', (e) => {
    const bucket = bucketAt(e.latlng);
    if (bucket !== null && bucket !== state.hoverBearing) showBearing(bucket);
  });
  map.on('mouseout', hideBearing);

  // ---- the side panel -------------------------------------------------------------------

  function buildBandControls(snapshot) {
    const box = $('bands');
    if (box.querySelector('input')) {
      for (const layer of snapshot.layers) {
        const swatch = box.querySelector(`[data-swatch="${layer.layer}"]`);
        if (swatch) swatch.style.background = layer.colour;
      }
      return;
    }
    for (const number of BANDS) {
      const layer = bandOf(snapshot, number);
      if (!layer) continue;
      const label = element('label', {class: 'band-toggle'});
      const input = element('input', {type: 'checkbox', id: `band-${number}`, 'data-band': String(number)});
      input.checked = !!state.ticks[number];
      input.addEventListener('change', () => {
        state.ticks[number] = input.checked;
        store.set('ticks', state.ticks);
        redraw();
      });
      const swatch = element('span', {class: 'swatch', 'data-swatch': String(number)});
      swatch.style.background = layer.colour;
      label.append(input, swatch, document.createTextNode(number === 29 ? 'All' : layer.name));
      box.append(label);
    }
  }

  function drawCounters(snapshot) {
    const survey = snapshot.survey;
    const c = survey.counts || {};
    const rows = [
      ['Lines', grouped(c.lines)],
      ['Position reports', grouped(c.position_reports)],
      ['Counted', grouped(c.counted)],
      ['Aircraft', grouped(c.aircraft)],
    ];
    const notCounted = ['malformed', 'beyond_range', 'not_confirmed', 'mlat']
      .filter((k) => finite(c[k]) && c[k] > 0)
      .map((k) => `${grouped(c[k])} ${k.replace('_', ' ')}`);
    if (notCounted.length) rows.push(['Not counted', notCounted.join(', ')]);
    if (finite(c.untimed) && c.untimed > 0) rows.push(['Without a time', grouped(c.untimed)]);
    if (survey.merged) rows.push(['Merged', survey.merged]);
    const list = $('counters');
    list.replaceChildren();
    for (const [name, value] of rows) list.append(element('dt', {}, name), element('dd', {}, value));

    let span;
    if (survey.since) {
      span = `Since ${utc(survey.since)}, ${fixed(survey.hours, survey.hours < 10 ? 2 : 1)} h of reports`;
    } else {
      span = survey.kind === 'files' ? 'Saved results' : 'No report counted yet';
    }
    const source = survey.kind === 'live' ? survey.live : (survey.inputs || []).join(', ');
    $('span').textContent = source ? `${span} · ${source}` : span;
  }

  function drawState(snapshot) {
    const s = snapshot.survey;
    let text = snapshot.state;
    if (s.kind === 'live' && snapshot.state === 'surveying') text += s.connected ? ', connected' : ', not connected';
    const badge = $('state');
    badge.textContent = text;
    badge.className = `state state-${snapshot.state}` + (s.kind === 'live' && !s.connected ? ' disconnected' : '');
    $('station').textContent = position(snapshot.station.lat, snapshot.station.lon);
    // When the page last heard matters while the survey goes on; a finished one is told by its
    // reports' times, and its picture is then the same whenever it is taken.
    const current = snapshot.published && snapshot.state !== 'done';
    $('published').textContent = current ? `updated ${utc(snapshot.published)}` : '';
  }

  function drawStats(snapshot) {
    const table = $('stats');
    const unit = UNITS[state.unit].label;
    const hasCompare = snapshot.layers.some((l) => l.compare);
    const hasTheory = snapshot.layers.some((l) => finite(l.theoretical_percent));
    const head = ['Band', 'Bearings', `Farthest ${unit}`, 'at °', `Median ${unit}`, 'Area km²'];
    if (hasCompare) head.push('Gained', 'Lost', `Median change ${unit}`);
    if (hasTheory) head.push('% of theoretical');
    const thead = element('thead');
    const tr = element('tr');
    for (const h of head) tr.append(element('th', {scope: 'col'}, h));
    thead.append(tr);
    const tbody = element('tbody');
    for (const number of BANDS) {
      const layer = bandOf(snapshot, number);
      if (!layer) continue;
      const st = layer.stats || {};
      const row = element('tr', {'data-band': String(number)});
      const name = element('th', {scope: 'row'}, layer.name);
      name.style.borderLeftColor = layer.colour;
      row.append(name);
      const cells = [
        grouped(st.bearings_with_data),
        finite(st.max_range_nm) ? inUnit(st.max_range_nm).toFixed(1) : '–',
        fixed(st.max_range_bearing, 1),
        finite(st.median_range_nm) ? inUnit(st.median_range_nm).toFixed(1) : '–',
        grouped(st.area_km2),
      ];
      if (hasCompare) {
        const cmp = layer.compare || {};
        const change = cmp.median_change_nm;
        cells.push(
          finite(cmp.bearings_gained) ? grouped(cmp.bearings_gained) : '–',
          finite(cmp.bearings_lost) ? grouped(cmp.bearings_lost) : '–',
          finite(change) ? (change > 0 ? '+' : '') + inUnit(change).toFixed(1) : '–'
        );
      }
      if (hasTheory) cells.push(finite(layer.theoretical_percent) ? `${layer.theoretical_percent.toFixed(1)} %` : '–');
      for (const c of cells) row.append(element('td', {}, c));
      tbody.append(row);
    }
    table.replaceChildren(thead, tbody);

    const extras = [];
    if (snapshot.compare) extras.push(`Dashed: ${snapshot.compare.name}`);
    if (snapshot.theoretical) extras.push(`Dotted: theoretical range, ${snapshot.theoretical.name}`);
    $('extras').textContent = extras.join(' · ');
  }

  function drawDownloads(snapshot) {
    const list = $('downloads');
    list.replaceChildren();
    for (const d of snapshot.downloads || []) {
      const li = element('li');
      li.append(element('a', {href: d.url, download: d.name}, d.label || d.name));
      list.append(li);
    }
  }

  // The range diagram: north up, the bands' ranges by bearing in their colours.
  function drawDiagram(snapshot) {
    const svg = $('diagram');
    svg.replaceChildren();
    const size = 340;
    const c = size / 2;
    const radius = c - 26;
    const maxUnit = inUnit(farthestNm(snapshot)) || 50;
    const step = ringStep(maxUnit);
    const outer = Math.ceil(maxUnit / step) * step;
    const scale = radius / outer;
    const unit = UNITS[state.unit].label;
    const at = (bearing, r) => [c + r * Math.sin(rad(bearing)), c - r * Math.cos(rad(bearing))];

    for (let v = step; v <= outer + 1e-9; v += step) {
      svg.append(svgElement('circle', {cx: c, cy: c, r: (v * scale).toFixed(2), class: 'diagram-ring'}));
      const label = svgElement('text', {x: (c + 3).toFixed(2), y: (c - v * scale - 2).toFixed(2), class: 'diagram-label'});
      label.textContent = `${+v.toFixed(3)} ${unit}`;
      svg.append(label);
    }
    for (let b = 0; b < 360; b += 30) {
      const [x, y] = at(b, radius);
      svg.append(svgElement('line', {x1: c, y1: c, x2: x.toFixed(2), y2: y.toFixed(2), class: 'diagram-spoke'}));
      const [tx, ty] = at(b, radius + 13);
      const t = svgElement('text', {x: tx.toFixed(2), y: (ty + 4).toFixed(2), class: 'diagram-bearing'});
      t.textContent = b === 0 ? 'N' : String(b);
      svg.append(t);
    }
    for (const number of DRAW_ORDER) {
      const layer = bandOf(snapshot, number);
      if (!layer || !state.ticks[number]) continue;
      let d = '';
      for (const run of runsOf(layer.bearings)) {
        const pts = run.indices.map((i) => at(i, inUnit(layer.bearings[i].nm) * scale));
        if (!run.closed) pts.unshift([c, c]);
        d += 'M' + pts.map((p) => `${p[0].toFixed(2)} ${p[1].toFixed(2)}`).join('L') + 'Z';
      }
      if (!d) continue;
      svg.append(
        svgElement('path', {
          d,
          class: `diagram-band diagram-band-${number}`,
          fill: layer.colour,
          'fill-opacity': number === 29 ? 0.12 : 0.22,
          stroke: layer.colour,
          'stroke-width': 1.2,
        })
      );
    }
    svg.append(svgElement('circle', {cx: c, cy: c, r: 2.5, class: 'diagram-station'}));
  }

  function redraw() {
    const snapshot = state.snapshot;
    if (!snapshot) return;
    drawCoverage(snapshot);
    drawGrowth();
    drawDiagram(snapshot);
    drawStats(snapshot);
    if (state.hoverBearing !== null) {
      const keep = state.hoverBearing;
      state.hoverBearing = null;
      showBearing(keep);
    }
  }

  // What the page needs of a snapshot before it draws anything of it.
  function checkSnapshot(s) {
    if (!s || typeof s !== 'object') throw new Error('not a JSON object');
    if (!s.station || !finite(s.station.lat) || !finite(s.station.lon)) throw new Error('no station');
    if (!s.survey || typeof s.survey !== 'object') throw new Error('no survey');
    if (!Array.isArray(s.layers)) throw new Error('no layers');
    for (const layer of s.layers) {
      if (!Array.isArray(layer.bearings) || layer.bearings.length !== 360) {
        throw new Error(`layer ${layer.layer} has no 360 bearings`);
      }
    }
  }

  function draw(snapshot) {
    checkSnapshot(snapshot);
    state.previous = state.snapshot;
    state.snapshot = snapshot;
    showBaseMap(snapshot);
    noteGrowth(state.previous, snapshot);
    buildBandControls(snapshot);
    drawState(snapshot);
    if (!$('stream').classList.contains('problem')) setStream(streamMode);
    drawCounters(snapshot);
    drawDownloads(snapshot);
    redraw();
    state.drawnVersion = snapshot.version;
    document.body.setAttribute('data-version', String(snapshot.version));
    if (!state.firstDrawMarked) {
      state.firstDrawMarked = true;
      performance.mark('rangeconv-first-draw');
    }
  }

  // ---- loading --------------------------------------------------------------------------

  function showProblem(text) {
    $('stream').textContent = text;
    $('stream').className = 'stream problem';
  }

  let loading = false;
  let again = false;
  function load() {
    if (loading) {
      again = true;
      return;
    }
    loading = true;
    fetch('api/coverage.json', {cache: 'no-store'})
      .then((r) => {
        if (r.status === 503) throw new Error('the survey has not begun yet');
        if (!r.ok) throw new Error(`HTTP ${r.status}`);
        return r.json();
      })
      .then((snapshot) => {
        if (snapshot.version !== state.drawnVersion) draw(snapshot);
        if ($('stream').classList.contains('problem')) setStream(streamMode);
      })
      .catch((e) => showProblem(`the coverage cannot be shown: ${e.message}`))
      .finally(() => {
        loading = false;
        if (again) {
          again = false;
          load();
        }
      });
  }

  let streamMode = '';
  function setStream(mode) {
    streamMode = mode;
    const text = {live: 'live', polling: 'updating every 2 s', reconnecting: 'reconnecting'}[mode] || '';
    // A survey that is done changes no more: how it would hear of changes is no news.
    const done = state.snapshot && state.snapshot.state === 'done' && mode === 'live';
    $('stream').textContent = done ? '' : text;
    $('stream').className = `stream stream-${mode}`;
  }

  let pollTimer = null;
  function startPolling() {
    if (pollTimer === null) pollTimer = setInterval(load, POLL_MS);
    setStream('polling');
  }
  function stopPolling() {
    if (pollTimer !== null) clearInterval(pollTimer);
    pollTimer = null;
  }

  // The event stream says when there is a newer snapshot; the browser reconnects a dropped
  // one by itself. One refused (the server's cap on streams) is closed for good: poll, and
  // try the stream again now and then.
  let events = null;
  function openStream() {
    if (!window.EventSource) {
      startPolling();
      load();
      return;
    }
    events = new EventSource('api/events');
    const stream = events;
    stream.addEventListener('open', () => {
      stopPolling();
      setStream('live');
      load();
    });
    stream.addEventListener('coverage', (e) => {
      let version = null;
      try {
        version = JSON.parse(e.data).version;
      } catch (err) {
        version = null;
      }
      if (version === null || version !== state.drawnVersion) load();
    });
    stream.addEventListener('error', () => {
      if (stream.readyState === EventSource.CLOSED) {
        stream.close();
        startPolling();
        setTimeout(openStream, STREAM_RETRY_MS);
      } else {
        setStream('reconnecting');
      }
    });
  }

  // A page left for another one may be kept for going back: its stream would hold one of the
  // few connections a browser opens to this server, and stall the pages that come after.
  window.addEventListener('pagehide', () => {
    if (events) events.close();
    events = null;
    stopPolling();
  });
  window.addEventListener('pageshow', (e) => {
    if (e.persisted) openStream();
  });

  const unitSelect = $('unit');
  unitSelect.value = state.unit;
  unitSelect.addEventListener('change', () => {
    state.unit = UNITS[unitSelect.value] ? unitSelect.value : 'nm';
    store.set('unit', state.unit);
    redraw();
  });

  // For the browser tests: what was drawn last, and where a position is on the screen.
  window.rangeconvPage = {
    snapshot: () => state.snapshot,
    zoom: () => map.getZoom(),
    // Without the animation: in headless Chromium here an animated zoom never ends.
    zoomIn: (levels) => map.setZoom(map.getZoom() + levels, {animate: false}),
    layerPoint: (lat, lon) => {
      const p = map.latLngToLayerPoint(toLatLng(lat, lon));
      return [p.x, p.y];
    },
    containerPoint: (lat, lon) => {
      const p = map.latLngToContainerPoint(toLatLng(lat, lon));
      return [p.x, p.y];
    },
  };

  fitting = true;
  map.setView([0, 0], 2);
  fitting = false;
  load();
  openStream();
})();

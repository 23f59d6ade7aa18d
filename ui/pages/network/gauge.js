// The speed gauge's geometry as pure functions of its inputs. Positions are
// in the dial's 200 x 200 view box (centre 100, 100), angles in degrees
// clockwise from the positive x axis with y pointing down: the scale runs
// from 135 (lower left) over the top to 405 (lower right). The drawn paths
// scale the view box by `scale`; strokes stay in logical pixels.
.pragma library

var scale = 1.2;
var track_radius = 78;
var needle_length = 64;
var tick_inner = 92;
var tick_outer = 98;
var tick_count = 13;

// Whatever arrives, a finite number: NaN and infinities count as 0, so no
// angle, path or text can ever show them.
function finite(x) {
    var v = Number(x);
    return isFinite(v) ? v : 0;
}

function shown_value(running, live_value, result_value) {
    return Math.max(0, finite(running ? live_value : result_value));
}

// The share of the scale, capped at 1 (a 1500 Mbps result on a 1000 scale
// stays on the dial); 0 without a positive scale.
function fraction(value, max_value) {
    var m = finite(max_value);
    if (!(m > 0)) return 0;
    return Math.min(Math.max(0, finite(value)) / m, 1);
}

function angle(share) {
    return share * 270 + 135;
}

function point(radius, degrees) {
    var a = degrees * Math.PI / 180;
    return Qt.point(100 + radius * Math.cos(a), 100 + radius * Math.sin(a));
}

function arc_shown(share) {
    return share > 0.002;
}

// The arc spans more than half a turn.
function arc_large(share) {
    return share * 270 > 180;
}

// Colour band of the value arc: 0 success, 1 warning, 2 danger.
function arc_band(share) {
    return share < 0.4 ? 0 : share < 0.75 ? 1 : 2;
}

function round1(x) {
    var t = x * 10;
    return (t < 0 ? -Math.floor(-t + 0.5) : Math.floor(t + 0.5)) / 10;
}

// The shortest decimal form: 85.0 is "85", 85.25 is "85.3".
function number_form(x) {
    var r = round1(finite(x));
    return String(r === 0 ? 0 : r);
}

function number_text(value) {
    var v = Math.max(0, finite(value));
    return v > 0.05 ? number_form(v) : "--";
}

function megabytes_text(running, result_value) {
    var v = finite(result_value);
    return !running && v > 0.05 ? number_form(v * 0.125) + " MB/s" : "";
}

function end_label(max_value) {
    var m = finite(max_value);
    var r = m < 0 ? -Math.floor(-m + 0.5) : Math.floor(m + 0.5);
    return String(r === 0 ? 0 : r);
}

// ---- Paths in drawing pixels (view box times `scale`)

function px(p) {
    return (p.x * scale) + " " + (p.y * scale);
}

function track_path() {
    var r = track_radius * scale;
    return "M " + px(point(track_radius, 135)) + " A " + r + " " + r + " 0 1 1 " + px(point(track_radius, 405));
}

function arc_path(share) {
    var r = track_radius * scale;
    return "M " + px(point(track_radius, 135)) + " A " + r + " " + r + " 0 " + (arc_large(share) ? 1 : 0)
        + " 1 " + px(point(track_radius, angle(share)));
}

function needle_path(share) {
    return "M " + px(Qt.point(100, 100)) + " L " + px(point(needle_length, angle(share)));
}

function tick_angle(k) {
    return 135 + k * 270 / (tick_count - 1);
}

function tick_path(k) {
    return "M " + px(point(tick_inner, tick_angle(k))) + " L " + px(point(tick_outer, tick_angle(k)));
}

// Everything a value and a scale give, for one look at the whole dial.
function geometry(value, max_value) {
    var share = fraction(value, max_value);
    return {
        fraction: share,
        angle: angle(share),
        arc_shown: arc_shown(share),
        arc_large: arc_large(share),
        arc_band: arc_band(share),
        arc_end: point(track_radius, angle(share)),
        needle_end: point(needle_length, angle(share)),
        number: number_text(value),
        end_label: end_label(max_value),
    };
}

// Progress values as the widgets show them: clamped to 0..1, percentages
// rounded half away from zero (Math.round would send -0.5 up and is the one
// rule every page must not reinvent).
.pragma library

function clamp01(value) {
    var v = Number(value);
    if (!(v > 0)) return 0;  // negative, zero and NaN alike
    return v < 1 ? v : 1;
}

function roundHalfAway(x) {
    return x < 0 ? -Math.floor(-x + 0.5) : Math.floor(x + 0.5);
}

// "0%" .. "100%"
function text(value) {
    return roundHalfAway(clamp01(value) * 100) + "%";
}

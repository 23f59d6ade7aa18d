// A field of a row's entry as text; a missing field shows as empty, never
// as "undefined".
.pragma library

function text(entry, name) {
    var v = entry ? entry[name] : undefined;
    return v === undefined || v === null ? "" : String(v);
}

// A field of a row's entry as text: a missing entry, a missing field and a
// null one all show as empty, never as "undefined" or "null".
.pragma library

function text(entry, name) {
    var v = entry ? entry[name] : undefined;
    return v === undefined || v === null ? "" : String(v);
}

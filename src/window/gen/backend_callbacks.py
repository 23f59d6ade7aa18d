"""window/backend_callbacks.h: the callbacks the backend wires a handler to,
and those the window handles itself."""

from .cxx import BANNER
from .table import CPP_TYPES


def gen_backend_callbacks(props, models, callbacks, records):
    """The list the backend wires its handlers from, one X(...) per callback."""
    o = [BANNER, "#pragma once\n"]
    o.append("""// X(callback, handler, signature) for every callback the backend handles:
// the port's callback, the backend's function that handles it and the
// callback's parameters as a function type. The handler's first parameter
// is what its closure keeps (see wiring/callbacks.cpp).
#define BRENVO_BACKEND_CALLBACKS(X)""")
    backend = [cb for cb in callbacks if cb["handler"]]
    for cb in backend:
        types = ["const std::string&" if a["type"] == "string" else CPP_TYPES[a["type"]] for a in cb["args"]]
        o.append(" \\\n    X(%s, %s, void(%s))" % (cb["name"], cb["handler"], ", ".join(types)))
    o.append("\n\n#include <array>\n#include <cstddef>\n#include <string_view>\n\nnamespace brenvo::ui {\n\n")
    own = [cb["name"] for cb in callbacks if not cb["handler"]]
    o.append("// The callbacks the window handles itself (timer ticks, scroll notifications).\n")
    o.append("inline constexpr std::array<std::string_view, %d> kWindowHandledCallbacks = {\n" % len(own))
    for n in own:
        o.append('    "%s",\n' % n)
    o.append("};\ninline constexpr std::size_t kBackendCallbackCount = %d;\n\n}  // namespace brenvo::ui\n"
             % len(backend))
    return "".join(o)

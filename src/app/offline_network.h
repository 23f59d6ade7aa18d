#pragma once
// The QML engine reaches no network. Whatever a QML file or a rich text
// could name by a remote address (an image, a font, a document, an
// XMLHttpRequest) is refused before any connection is made: the window shows
// only what the program carries and what the backend writes.
class QQmlEngine;

namespace brenvo {

// Gives `engine` a network access factory whose managers refuse every
// request. Call before the engine loads anything.
void make_engine_offline(QQmlEngine& engine);

}  // namespace brenvo

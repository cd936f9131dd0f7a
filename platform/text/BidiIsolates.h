#pragma once

// Left-to-right runs inside Arabic text, such as file paths and system messages, wrapped in Unicode
// isolates so that the bidirectional algorithm shows them as written. Pure text: it draws nothing.

#include <QString>

namespace platform {

// Wraps the left-to-right runs of an Arabic text in Unicode isolates, so that the bidirectional
// algorithm shows them as written: "«/tmp/x/D.jpg»" no longer turns into "«tmp/x/D.jpg/»". Text in
// «» gets a first-strong isolate, Latin runs elsewhere a left-to-right isolate.
QString isolateLeftToRight(const QString& text);

} // namespace platform

#pragma once

#include <QStringView>

// How a hand-corrected transcript's line is read, for learning a list and
// for learning where sentences start: tokens between blanks, less the
// punctuation around them; tags such as <inaudible> are no words.
namespace CorrectedText {

// The token without what stands before its first or after its last letter
// or digit: "Cisco's," -> "Cisco's", "(AT&T)" -> "AT&T".
QStringView withoutPunctuation(QStringView token);
// Whether a sentence ends with the token: ".", "?", "!" or "…" before any
// closing brackets or quotes.
bool endsSentence(QStringView token);
// A transcriber's tag such as <inaudible> or <crosstalk>.
bool isTag(QStringView token);

} // namespace CorrectedText

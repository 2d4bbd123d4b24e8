#pragma once

#include <QStringList>

// `velkaro-cli learn`: a capital-word list learned from hand-corrected
// transcripts. Returns the exit status.
int runLearn(const QStringList &arguments);

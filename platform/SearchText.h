#pragma once

#include <QString>

// Search texts typed by a user, turned into LIKE patterns that are bound as one parameter.

// '%' + text + '%': the text matches anywhere. "%" and "_" typed in it stay wildcards, while
// a backslash, LIKE's escape character, is doubled so that it matches itself.
QString likeContains(const QString &text);

// The same for a kana text, compared in one width: the pattern in Unicode's NFKC form, for
// a condition that puts the column in that form too (normalize("KANA", NFKC) LIKE :KANA).
// So half-width katakana (ﾔﾏﾀﾞ) and full-width (ヤマダ) find each other, whichever is typed
// and whichever is stored; the stored values stay as they are.
QString likeContainsKana(const QString &text);

#pragma once

#include <QString>

// Search texts typed by a user, turned into LIKE patterns that are bound as one parameter.

// '%' + text + '%': the text matches anywhere. "%" and "_" typed in it stay wildcards, while
// a backslash, LIKE's escape character, is doubled so that it matches itself.
QString likeContains(const QString &text);

// The same for a kana text, compared in one form: the pattern in Unicode's NFKC form with
// hiragana turned into katakana, for a condition that puts the column in that form too
// (kanaSearchKey). So ヤマダ, ﾔﾏﾀﾞ and やまだ (an input method's default) find each other,
// whichever is typed and whichever is stored; the stored values stay as they are.
QString likeContainsKana(const QString &text);

// The SQL expression that puts a kana column (a quoted name such as "KANA") in the form of
// likeContainsKana's patterns.
QString kanaSearchKey(const QString &column);

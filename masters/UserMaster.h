#pragma once

#include <QString>

class DbField;

// Rules of the user master that its windows share.

// Refusals of the rank rule: nobody grants a rank above their own, nor changes or deletes
// a user whose rank is above their own.
extern const QString kRankGrantRefusal; // "自分の権限より上の権限は設定できません。"
extern const QString kRankChangeRefusal; // "自分より上の権限のユーザーは変更できません。"
extern const QString kRankDeleteRefusal; // "自分より上の権限のユーザーは削除できません。"

// What a grid shows of a stored password: a mask when there is one, never the value.
QString MaskedPassword(const DbField &stored);

// True when typed is the password stored (a hash, or a legacy clear-text password).
bool PasswordMatches(const QString &stored, const QString &typed);

// The PASSW value of a new user version: the hash of the typed password (blanks at both
// ends removed), or, when nothing is typed, the current one (hashed if still clear text).
// Unchanged when typed is the current password. Throws std::runtime_error when the
// machine cannot provide the memory a hash needs.
QString PasswordToStore(const QString &current, const QString &typed);

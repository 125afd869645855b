#pragma once

#include <QString>

class DbField;

// Rules of the user master that its windows share.

// Refusals of the rank rule: nobody grants a rank above their own, nor changes or deletes
// a user whose rank is above their own.
extern const QString kRankGrantRefusal; // "自分の権限より上の権限は設定できません。"
extern const QString kRankChangeRefusal; // "自分より上の権限のユーザーは変更できません。"
extern const QString kRankDeleteRefusal; // "自分より上の権限のユーザーは削除できません。"

// What a grid shows in the password column: a mask, whatever the row. Passwords live in the
// users' database roles, and nothing of them is read.
QString MaskedPassword(const DbField &row);

#pragma once

#include "data/CaseStore.h"

#include <QString>

// The case entry's refusal of a case beside another case of the same patient: the other
// case is still open ("管理番号：n の「拘束終了」処理がされていません。...") or its period holds
// the start ("管理番号：n の拘束期間と今回入力の拘束開始日時が重複しています。...").
QString CaseConflictText(const TCaseConflict &conflict);

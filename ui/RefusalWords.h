#pragma once

#include "data/CaseStore.h"
#include "data/WriteRefusals.h"

#include <QString>

// The words a user reads when a write is refused: the stores name the reason, the windows
// say it.

// A write that found its rows changed on another PC:
//   ChangedElsewhere      "他の端末で変更されています。最新の情報を表示してから、もう一度操作してください。"
//   Deleted               "削除済です。"
//   CaseDeletedForRecords "削除済みのため記録できません。"
//   CaseEnded             "既に身体拘束終了処理済です。"
//   AlreadyDeleted        "既に削除されています。"
QString WriteRefusalText(TWriteRefusal reason);

// Gives the stores the words above, so that the refusals they throw carry them. Called once
// at program start.
void InstallWriteRefusalWords();

// The case entry's refusal of a case beside another case of the same patient: the other
// case is still open ("管理番号：n の「拘束終了」処理がされていません。...") or its period holds
// the start ("管理番号：n の拘束期間と今回入力の拘束開始日時が重複しています。...").
QString CaseConflictText(const TCaseConflict &conflict);

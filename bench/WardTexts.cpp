/*
 * Builds PostgreSQL expressions, as text, that write ward-style texts for generated rows; nothing
 * is evaluated here. Each public function combines pick, which indexes a quoted literal array by
 * the seed times a prime, with lines, which joins two or three parts with CR LF. Different primes
 * per field and per part move the fields of one row, and neighbouring rows, to different choices.
 */
#include "bench/WardTexts.h"

#include <QStringList>

namespace {

// One of the choices, picked by seed times a prime (so that fields of one row differ).
QString pick(const QStringList &choices, const QString &seed, int prime)
{
    QStringList quoted;
    for (const QString &c : choices)
        quoted << u'\'' + c + u'\'';
    // PostgreSQL arrays start at 1, hence the 1 +. With four choices, prime 7 and seed 5, MOD(35,
    // 4) is 3, so the fourth choice is taken.
    return QStringLiteral("(ARRAY[%1])[1 + MOD((%2) * %3, %4)::int]")
        .arg(quoted.join(u','), seed)
        .arg(prime)
        .arg(choices.size());
}

// An SQL fragment that concatenates CR LF between the parts on either side.
const QString NewLine = QStringLiteral(" || CHR(13) || CHR(10) || ");

// Two lines, and a third on two rows of three.
QString lines(const QString &first, const QString &second, const QString &third, const QString &seed)
{
    // The third part is added only when MOD(seed, 3) is not 0: seed 6 gives two lines, seed 7
    // gives three. The outer parentheses let the result stand as one operand.
    return u'(' + first + NewLine + second
        + QStringLiteral(" || CASE WHEN MOD(%1, 3) <> 0 THEN CHR(13) || CHR(10) || ").arg(seed) + third
        + QStringLiteral(" ELSE '' END)");
}

const QStringList Times{"日中",   "夜間",       "午前中", "午後",   "食事中", "入浴後",
                        "排泄時", "リハビリ中", "面会時", "就寝前", "早朝",   "検査後"};
const QStringList Findings{"は落ち着いて過ごされ、ベッド上で穏やかに会話できている",
                           "に点滴ルートを触る動作が見られたため、見守りを強化した",
                           "は不穏なく経過し、ミトンを外して様子を観察した",
                           "に離床しようとする動きあり、転倒の危険が続いている",
                           "は家族の面会があり、表情が和らいでいた",
                           "にせん妄症状が見られ、声かけで落ち着かれた",
                           "は拘束部位の皮膚に発赤なく、循環障害を認めない",
                           "に胃管の自己抜去のおそれがあり、主治医と再検討した",
                           "は車椅子で食堂へ移動し、自力で摂取できた",
                           "に大声を出される場面あり、傾聴にて落ち着かれた"};
const QStringList Plans{"。引き続き観察する。",
                        "。拘束時間の短縮を検討する。",
                        "。明日のカンファレンスで解除を検討予定。",
                        "。２時間毎に解除し、皮膚状態を確認した。",
                        "。本人・家族へ説明し、同意を得ている。",
                        "。代替方法として離床センサーを試行する。",
                        "。夜間のみの実施に変更を検討する。"};
const QStringList Families{"山田", "佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺",
                           "中村", "小林", "加藤", "吉田", "山口", "松本", "井上"};
const QStringList Given{"花子", "美香", "由美", "直子", "恵", "健一", "誠", "陽子", "真理", "裕子", "亮", "智子"};
const QStringList Roles{
    "主治医", "看護師長", "担当看護師", "理学療法士", "薬剤師", "介護福祉士", "医療ソーシャルワーカー"};
const QStringList States{
    "意識清明、見当識障害あり",           "夜間不眠が続き、日中傾眠傾向", "点滴・胃管の自己抜去の既往あり",
    "歩行不安定で転倒の危険が高い",       "認知症による徘徊あり",         "術後せん妄のため安静保持が困難",
    "右上肢の麻痺あり、左手で管類を触る", "食事摂取量は半量程度"};
const QStringList Notes{
    "家族の希望により夜間のみ実施", "センサーマット併用", "面会時は解除",      "主治医の指示により継続",
    "車椅子移乗時に安全ベルト使用", "ミトンは左手のみ",   "日中は見守りで対応"};

QString name(const QString &seed, int prime)
{
    // The given name uses prime + 6, so it varies apart from the family name; a full-width space
    // separates them.
    return pick(Families, seed, prime) + QStringLiteral(" || '　' || ") + pick(Given, seed, prime + 6);
}

QString vitals(const QString &seed)
{
    // Temperature runs 35.8 to 37.2, pulse 58 to 97, SpO2 93 to 99; seed 20 gives 36.3, 78 and 99.
    // In PostgreSQL + binds tighter than ||, so the sums are made before concatenation.
    return QStringLiteral("'体温' || TO_CHAR(35.8 + MOD(%1, 15) / 10.0, 'FM99.0') || '℃、脈拍' || 58 + MOD(%1, 40)"
                          " || '回/分、SpO2 ' || 93 + MOD(%1, 7) || '％'")
        .arg(seed);
}

QString finding(const QString &seed, int prime)
{
    return pick(Times, seed, prime) + QStringLiteral(" || ") + pick(Findings, seed, prime + 2) + QStringLiteral(" || ")
        + pick(Plans, seed, prime + 4);
}

QString member(const QString &seed, int prime)
{
    return pick(Roles, seed, prime) + QStringLiteral(" || '　' || ") + name(seed, prime + 2);
}

} // namespace

namespace WardTexts {

QString observation(const QString &seed)
{
    // The two findings use different primes, so the optional third line differs from the first;
    // the vitals are always the second line.
    return lines(finding(seed, 7919), vitals(seed), finding(seed, 104729), seed);
}

QString participants(const QString &seed)
{
    return lines(member(seed, 31), member(seed, 37), member(seed, 41), seed);
}

QString recorder(const QString &seed)
{
    // For one seed, prime 43 here and 83 in person pick from different positions, so the two names
    // usually differ.
    return name(seed, 43);
}

QString state(const QString &seed)
{
    return lines(pick(States, seed, 47), vitals(seed), pick(States, seed, 53), seed);
}

QString progress(const QString &seed)
{
    return lines(finding(seed, 59), finding(seed, 61), vitals(seed), seed);
}

QString note(const QString &seed)
{
    return pick(Notes, seed, 67);
}

QString reason(const QString &seed)
{
    // The plan is the optional third line, present on two rows in three.
    return lines(pick(States, seed, 71), pick(Notes, seed, 73), pick(Plans, seed, 79), seed);
}

QString person(const QString &seed)
{
    return name(seed, 83);
}

} // namespace WardTexts

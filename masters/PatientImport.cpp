#include "masters/PatientImport.h"

#include "data/PatientImportStore.h"
#include "platform/core/CsvLine.h"
#include "platform/core/TextFile.h"
#include "platform/core/TextTrim.h"
#include "platform/core/TransactionScope.h"
#include "session/CommonU.h"

#include <QRegularExpression>

namespace {

// A mapped column beyond the end of the row: the check of the file ends there.
struct MissingColumn {
    int column;
};

// Lengths count characters, as the columns of the table do.
int characters(const QString &text)
{
    return static_cast<int>(text.toUcs4().size());
}

// A date as the system's short date format writes it: year/month/day of the Western calendar.
bool readBirth(const QString &text, QDate &date)
{
    static const QRegularExpression format(QStringLiteral("^(\\d{4})/(\\d{1,2})/(\\d{1,2})$"));
    const QRegularExpressionMatch m = format.match(text);
    if (!m.hasMatch())
        return false;
    date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return date.isValid();
}

struct OptionalText {
    TPatientField field;
    int maxLength;
    const char16_t *reason;
    QString TKanjaVersion::*target;
};

const OptionalText kOptionalTexts[] = {
    {TPatientField::POSTCD, 10, u"件目の郵便番号が長すぎます。（", &TKanjaVersion::POSTCD},
    {TPatientField::ADR1, 60, u"件目の住所１が長すぎます。（", &TKanjaVersion::ADR1},
    {TPatientField::ADR2, 60, u"件目の住所２が長すぎます。（", &TKanjaVersion::ADR2},
    {TPatientField::TEL, 20, u"件目のTELが長すぎます。（", &TKanjaVersion::TEL},
    {TPatientField::KEITAI, 20, u"件目の携帯番号が長すぎます。（", &TKanjaVersion::KEITAI},
    {TPatientField::FAX, 20, u"件目のFAXが長すぎます。（", &TKanjaVersion::FAX},
    {TPatientField::MAIL, 50, u"件目のMAILが長すぎます。（", &TKanjaVersion::MAIL},
    {TPatientField::BIKO, 128, u"件目の備考が長すぎます。（", &TKanjaVersion::BIKO},
};

// One data row; an empty result means accepted, otherwise the reason without the row number.
QString checkRow(const QStringList &fields, const TPatientMapping &mapping, TKanjaVersion &patient)
{
    const auto column = [&](TPatientField f) { return mapping[static_cast<int>(f)]; };
    // The last field is the one appended for splitting, never a value of the row.
    const int available = static_cast<int>(fields.size()) - 1;
    const auto value = [&](TPatientField f) {
        const int c = column(f);
        if (c > available)
            throw MissingColumn{c};
        return trimBlanks(fields.at(c - 1));
    };
    const auto quoted = [](const char16_t *reason, const QString &text) {
        return QString::fromUtf16(reason) + text + u'）';
    };

    const QString id = value(TPatientField::ID);
    // 0 stands for an unmapped fee-day patient and the maintenance window opens no number
    // below 1: such numbers are refused like any other that is no patient number.
    if (!TextToInteger(id, patient.ID) || patient.ID <= 0)
        return quoted(u"件目の患者番号が数値ではありません。（", id);
    if (column(TPatientField::KANA) > 0) {
        patient.KANA = value(TPatientField::KANA);
        if (characters(patient.KANA) > 50)
            return quoted(u"件目のかなが長すぎます。（", patient.KANA);
    }
    patient.NAME = value(TPatientField::NAME);
    if (patient.NAME.isEmpty())
        return QStringLiteral("件目の氏名が未入力です。");
    if (characters(patient.NAME) > 50)
        return quoted(u"件目の氏名名が長すぎます。（", patient.NAME);
    const QString sex = value(TPatientField::SEX);
    if (sex != QStringLiteral("0") && sex != QStringLiteral("1"))
        return quoted(u"件目の性別が0又は1ではありません。（", sex);
    patient.SEX = sex.toInt();
    const QString birth = value(TPatientField::BIRTH);
    if (birth.isEmpty())
        return QStringLiteral("件目の生年月日が未入力です。");
    if (!readBirth(birth, patient.BIRTH))
        return quoted(u"件目の生年月日が不正です。（", birth);
    for (const OptionalText &optional : kOptionalTexts) {
        if (column(optional.field) == 0)
            continue;
        const QString text = value(optional.field);
        if (characters(text) > optional.maxLength)
            return quoted(optional.reason, text);
        patient.*optional.target = text;
    }
    return QString();
}

} // namespace

TPatientRowCheck::TPatientRowCheck(bool header, const TPatientMapping &mapping)
    : m_headerPending(header), m_mapping(mapping)
{ }

bool TPatientRowCheck::check(const QString &line, TKanjaVersion &patient)
{
    if (m_headerPending) {
        m_headerPending = false;
        return false;
    }
    if (!m_failure.isEmpty())
        return false;
    ++m_row;
    // The added field keeps an empty last field in place.
    SplitCsvLine(line + QStringLiteral(",999"), m_fields);
    patient = TKanjaVersion();
    QString reason;
    try {
        reason = checkRow(m_fields, m_mapping, patient);
    } catch (const MissingColumn &missing) {
        m_failure = QStringLiteral("%1件目の列が足りません。%2列目がありません。").arg(m_row).arg(missing.column);
        return false;
    }
    if (reason.isEmpty())
        return true;
    m_log << QString::number(m_row) + reason;
    return false;
}

TPatientRows CheckPatientRows(const QStringList &lines, bool header, const TPatientMapping &mapping)
{
    TPatientRowCheck check(header, mapping);
    TPatientRows rows;
    TKanjaVersion patient;
    for (const QString &line : lines) {
        if (check.check(line, patient))
            rows.accepted << patient;
        if (!check.failure().isEmpty())
            break;
    }
    rows.log = check.log();
    rows.failure = check.failure();
    return rows;
}

bool ImportPatientFile(DbConnection &connection, TextFileReader &file, TPatientRowCheck &check, bool overwrite,
                       const QString &userID, const std::function<void(qint64 linesRead)> &progress)
{
    TransactionScope transaction(connection);
    PatientStore::TImport import(connection, overwrite, userID);
    QString line;
    TKanjaVersion patient;
    for (qint64 read = 1; file.readLine(line); ++read) {
        if (check.check(line, patient))
            import.add(patient);
        if (!check.failure().isEmpty())
            return false; // rolled back: nothing of the file is written
        if (progress)
            progress(read);
    }
    import.store();
    transaction.commit();
    return true;
}

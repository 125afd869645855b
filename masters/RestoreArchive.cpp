#include "masters/RestoreArchive.h"

#include "data/SchemaAside.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>

namespace {

// An entry of the listing: "<id>; <catalog oid> <oid> <kind> <schema> <name> <owner>".
const QRegularExpression kEntry(QStringLiteral("^\\d+; \\d+ \\d+ (.*)$"));

bool startsWithAny(const QString &text, std::initializer_list<const char *> prefixes)
{
    for (const char *prefix : prefixes) {
        if (text.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

QString refusalText(const QString &what)
{
    return QStringLiteral("バックアップファイルが正しくありません（%1）。").arg(what);
}

} // namespace

QString RestoreLoadRefusalText(const TRestoreLoadRefusal &refusal)
{
    using Kind = TRestoreLoadRefusal::Kind;
    switch (refusal.kind) {
    case Kind::None:
        break;
    case Kind::UnknownTable:
        return QStringLiteral("バックアップファイルに不明なテーブル「%1」があります。").arg(refusal.table);
    case Kind::DuplicateColumn:
        return QStringLiteral("バックアップファイルのテーブル「%1」の列「%2」が重複しています。")
            .arg(refusal.table, refusal.column);
    case Kind::UnknownColumn:
        return QStringLiteral("バックアップファイルのテーブル「%1」に不明な列「%2」があります。")
            .arg(refusal.table, refusal.column);
    case Kind::ValueNotTaken: {
        const QString rows = refusal.firstRow == refusal.lastRow
            ? QStringLiteral("%1行目").arg(refusal.firstRow)
            : QStringLiteral("%1行目から%2行目").arg(refusal.firstRow).arg(refusal.lastRow);
        return QStringLiteral("バックアップファイルのテーブル「%1」のデータの%2に、テーブルに入らない値があります。")
            .arg(refusal.table, rows);
    }
    }
    return QString();
}

void RefuseRestore(const TRestoreLoadRefusal &refusal)
{
    if (refusal)
        throw RestoreRefused(RestoreLoadRefusalText(refusal));
}

TArchiveListing ReadArchiveListing(const QByteArray &listing, const QStringList &tables, const QStringList &readPast)
{
    TArchiveListing result;
    QStringList dataLines;
    for (QString line : QString::fromUtf8(listing).split(u'\n')) {
        line.remove(u'\r');
        const QRegularExpressionMatch entry = kEntry.match(line);
        if (!entry.hasMatch())
            continue; // comments and blank lines
        // The owner is the last word (empty for some kinds); it is never used.
        QString what = entry.captured(1);
        what.truncate(std::max<qsizetype>(0, what.lastIndexOf(u' ')));

        if (what.startsWith(QLatin1String("TABLE DATA OVO2 "))) {
            const QString table = what.mid(16);
            if (tables.contains(table) && !result.order.contains(table)) {
                result.order << table;
                dataLines << line;
                continue;
            }
            if (readPast.contains(table))
                continue;
        } else if (what.startsWith(QLatin1String("TABLE OVO2 "))) {
            if (tables.contains(what.mid(11)) || readPast.contains(what.mid(11)))
                continue;
        } else if (what.startsWith(QLatin1String("CONSTRAINT OVO2 "))) {
            const QString name = what.mid(16);
            const QString table = name.left(name.indexOf(u' '));
            if (tables.contains(table) || readPast.contains(table))
                continue;
        } else if (what.startsWith(QLatin1String("FUNCTION OVO2 "))
                   && SystemRoutineNames().contains(what.mid(14).section(u'(', 0, 0))) {
            continue; // the system's own, never run from the file
        } else if (what.startsWith(QLatin1String("TRIGGER OVO2 "))
                   && SystemTriggerNames().contains(what.section(u' ', -1))) {
            continue;
        } else if (what == QLatin1String("SCHEMA - OVO2") || what == QLatin1String("SCHEMA - public")
                   || what == QLatin1String("EXTENSION - plpgsql")
                   || startsWithAny(what, {"INDEX OVO2 ", "COMMENT ", "ACL "})) {
            continue;
        }
        result.refused << what;
    }
    for (const QString &table : tables) {
        if (!result.order.contains(table))
            result.missing << table;
    }
    for (const QString &line : std::as_const(dataLines))
        result.dataList += line.toUtf8() + '\n';
    return result;
}

bool IsPlainSqlDump(const QByteArray &start)
{
    // pg_dump's header, or pg_dumpall's ("-- PostgreSQL database cluster dump").
    QByteArray text = start.left(64);
    text.replace("\r\n", "\n");
    return text.startsWith("--\n-- PostgreSQL database ");
}

TCopyStream::TCopyStream(QStringList tables) : m_tables(std::move(tables))
{ }

// Only the new bytes are searched for line ends; what precedes them holds none.
void TCopyStream::feed(const QByteArray &bytes)
{
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        const qsizetype length = (end < 0 ? bytes.size() : end) - from;
        if (m_pending.size() + length > kMaxLineBytes)
            refuseLine(QStringLiteral("%1が%2MBを超えています").arg(place()).arg(kMaxLineBytes / (1024 * 1024)));
        if (end < 0) {
            m_pending.append(bytes.constData() + from, length);
            return;
        }
        if (m_pending.isEmpty()) {
            line(bytes.mid(from, length));
        } else {
            m_pending.append(bytes.constData() + from, length);
            line(m_pending);
            m_pending.resize(0); // keeps its room for the next line
        }
        from = end + 1;
    }
}

void TCopyStream::finish()
{
    if (!m_pending.isEmpty())
        line(m_pending);
    m_pending.clear();
    if (m_inBlock || m_next < m_tables.size())
        throw RestoreRefused(refusalText(QStringLiteral("テーブル「%1」のデータが途中で終わっています")
                                             .arg(m_tables.value(m_next - (m_inBlock ? 1 : 0)))));
}

// Where the line being read stands, for a refusal: the row of a table's data, or a line
// between the tables' data.
QString TCopyStream::place() const
{
    if (m_inBlock)
        return QStringLiteral("テーブル「%1」のデータの%2行目").arg(m_tables.value(m_next - 1)).arg(m_row + 1);
    if (m_next < m_tables.size())
        return QStringLiteral("テーブル「%1」のデータの前の行").arg(m_tables.value(m_next));
    return QStringLiteral("最後のテーブルのデータの後の行");
}

void TCopyStream::refuseLine(const QString &what) const
{
    throw RestoreRefused(refusalText(what));
}

void TCopyStream::line(const QByteArray &text)
{
    if (m_inBlock) {
        if (text == "\\.") {
            m_inBlock = false;
            if (onEnd)
                onEnd();
        } else {
            row(text);
        }
        return;
    }
    if (text.startsWith("COPY ")) {
        header(text);
        return;
    }
    // pg_dump writes the encoding of the rows as a setting in front of them.
    static const QRegularExpression encoding(QStringLiteral("^SET client_encoding = '([A-Za-z0-9_]+)';$"));
    const QRegularExpressionMatch set = encoding.match(QString::fromLatin1(text));
    if (set.hasMatch()) {
        const QString name = set.captured(1).toUpper();
        if (name == QLatin1String("UTF8") || name == QLatin1String("SQL_ASCII"))
            m_decoder = QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        else
            m_decoder = QStringDecoder(
                (name == QLatin1String("SJIS") ? QByteArray("Shift_JIS") : name.toLatin1().replace('_', '-'))
                    .constData(),
                QStringConverter::Flag::Stateless);
        if (!m_decoder.isValid())
            throw RestoreRefused(refusalText(QStringLiteral("文字コード %1 は読めません").arg(name)));
    }
}

void TCopyStream::header(const QByteArray &text)
{
    static const QRegularExpression copy(
        QStringLiteral("^COPY \"OVO2\"\\.\"([A-Z_]+)\" \\(((?:\"[A-Z0-9_]+\", )*\"[A-Z0-9_]+\")\\) FROM stdin;$"));
    const QRegularExpressionMatch match = copy.match(QString::fromLatin1(text));
    if (m_next == m_tables.size())
        refuseLine(place() + QStringLiteral("の形式が違います"));
    const QString expected = m_tables.value(m_next);
    if (!match.hasMatch() || match.captured(1) != expected)
        refuseLine(QStringLiteral("テーブル「%1」のデータの形式が違います").arg(expected));
    QStringList columns = match.captured(2).split(QStringLiteral(", "));
    for (QString &column : columns)
        column = column.mid(1, column.size() - 2);
    ++m_next;
    m_inBlock = true;
    m_columns = columns.size();
    m_row = 0;
    if (onBegin)
        onBegin(expected, columns);
}

// One row of COPY's text form: fields split by tabs, \N for NULL, backslash escapes.
void TCopyStream::row(const QByteArray &text)
{
    const QList<QByteArray> fields = text.split('\t');
    if (fields.size() != m_columns)
        refuseLine(place() + QStringLiteral("の列数が違います"));
    QVariantList values;
    values.reserve(fields.size());
    for (const QByteArray &field : fields) {
        if (field == "\\N") {
            values << QVariant();
            continue;
        }
        QByteArray bytes;
        bytes.reserve(field.size());
        for (qsizetype i = 0; i < field.size(); ++i) {
            const char c = field.at(i);
            if (c != '\\' || i + 1 == field.size()) {
                bytes += c;
                continue;
            }
            const char e = field.at(++i);
            switch (e) {
            case 'b':
                bytes += '\b';
                break;
            case 'f':
                bytes += '\f';
                break;
            case 'n':
                bytes += '\n';
                break;
            case 'r':
                bytes += '\r';
                break;
            case 't':
                bytes += '\t';
                break;
            case 'v':
                bytes += '\v';
                break;
            case 'x': {
                int value = 0, digits = 0;
                while (digits < 2 && i + 1 < field.size()
                       && std::isxdigit(static_cast<unsigned char>(field.at(i + 1)))) {
                    value = value * 16 + QByteArray(1, field.at(++i)).toInt(nullptr, 16);
                    ++digits;
                }
                if (digits == 0)
                    bytes += 'x';
                else
                    bytes += static_cast<char>(value);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int digits = 1;
                         digits < 3 && i + 1 < field.size() && field.at(i + 1) >= '0' && field.at(i + 1) <= '7';
                         ++digits)
                        value = value * 8 + (field.at(++i) - '0');
                    bytes += static_cast<char>(value);
                } else {
                    bytes += e;
                }
            }
        }
        // An escape as \000 or \x0 gives NUL as well as the byte itself: no text column
        // holds it.
        if (bytes.contains('\0'))
            refuseLine(place() + QStringLiteral("に保存できない文字（NUL）があります"));
        values << decode(bytes);
    }
    if (onRow)
        onRow(values);
    ++m_row;
}

QString TCopyStream::decode(const QByteArray &bytes)
{
    QString text = m_decoder.decode(bytes);
    if (m_decoder.hasError())
        refuseLine(place() + QStringLiteral("に読めない文字があります"));
    return text;
}

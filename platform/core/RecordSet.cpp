#include "platform/core/RecordSet.h"

#include <QCollator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

QString DbField::asString() const
{
    if (m_value.isNull())
        return QString();
    if (m_value.typeId() == QMetaType::QDateTime)
        return m_value.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    if (m_value.typeId() == QMetaType::QDate)
        return m_value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    return m_value.toString();
}

int DbField::asInteger() const
{
    if (m_value.isNull())
        return 0;
    if (m_value.typeId() == QMetaType::Double)
        return int(m_value.toDouble());
    return m_value.toInt();
}

qint64 DbField::asInt64() const
{
    if (m_value.isNull())
        return 0;
    if (m_value.typeId() == QMetaType::Double)
        return qint64(m_value.toDouble());
    return m_value.toLongLong();
}

double DbField::asFloat() const
{
    return m_value.isNull() ? 0.0 : m_value.toDouble();
}

QDate DbField::asDate() const
{
    if (m_value.isNull())
        return QDate();
    if (m_value.typeId() == QMetaType::QDateTime)
        return m_value.toDateTime().date();
    return m_value.toDate();
}

QDateTime DbField::asDateTime() const
{
    if (m_value.isNull())
        return QDateTime();
    if (m_value.typeId() == QMetaType::QDate)
        return QDateTime(m_value.toDate(), QTime(0, 0), Qt::UTC);
    return m_value.toDateTime();
}

namespace {

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

constexpr qint64 kNullNumber = std::numeric_limits<qint64>::min();
constexpr quint32 kNullText = std::numeric_limits<quint32>::max();
// Equal texts are kept once per column: names, codes, dates and the phrases of the input
// aids repeat row after row. A column whose texts hardly repeat stops looking them up once
// it has this many distinct ones: the look-up would cost more than it spares.
constexpr qsizetype kDistinctTextsToJudge = 4096;

} // namespace

// The distinct texts of a column, each by its place in the column's pool, found by their
// characters: a text read from the driver is looked up before a string is made of it.
class RecordSet::DistinctTexts {
public:
    qsizetype size() const { return m_count; }

    static quint64 hash(QStringView text)
    {
        const char *p = reinterpret_cast<const char *>(text.utf16());
        size_t bytes = size_t(text.size()) * sizeof(char16_t);
        quint64 h = 0x9e3779b97f4a7c15ull ^ bytes;
        for (; bytes >= 8; p += 8, bytes -= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            h = (h ^ word) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        quint64 tail = 0;
        if (bytes > 0) // a null text has no characters to point at
            std::memcpy(&tail, p, bytes);
        h = (h ^ tail) * 0xc4ceb9fe1a85ec53ull;
        return h ^ (h >> 29);
    }

    // The place of text in pool, or -1 when the pool does not hold it yet.
    qint64 find(QStringView text, quint64 h, const QVector<QString> &pool) const
    {
        if (m_slots.isEmpty())
            return -1;
        for (size_t i = size_t(h) & m_mask;; i = (i + 1) & m_mask) {
            const Slot &slot = m_slots[qsizetype(i)];
            if (slot.place == 0)
                return -1;
            if (slot.hash == h && QStringView(pool.at(slot.place - 1)) == text)
                return slot.place - 1;
        }
    }

    void insert(quint64 h, quint32 place)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        put(h, place + 1);
        ++m_count;
    }

private:
    struct Slot {
        quint64 hash = 0;
        quint32 place = 0; // place in the pool + 1; 0 for an empty slot
    };

    void put(quint64 h, quint32 placePlusOne)
    {
        size_t i = size_t(h) & m_mask;
        while (m_slots[qsizetype(i)].place != 0)
            i = (i + 1) & m_mask;
        m_slots[qsizetype(i)] = {h, placePlusOne};
    }

    void grow()
    {
        const QVector<Slot> old = std::exchange(m_slots, QVector<Slot>(std::max<qsizetype>(64, m_slots.size() * 2)));
        m_mask = size_t(m_slots.size() - 1);
        for (const Slot &slot : old)
            if (slot.place != 0)
                put(slot.hash, slot.place);
    }

    QVector<Slot> m_slots;
    size_t m_mask = 0;
    qsizetype m_count = 0;
};

int compareFieldValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QDate) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString());
}

// The values of one column. Its kind is taken from the first value that is not NULL;
// a value that does not fit the kind turns the column into plain QVariants.
struct RecordSet::Column {
    enum class Kind { Undecided, Integer, Real, Date, DateTime, Text, Any };
    Kind kind = Kind::Undecided;
    int metaType = QMetaType::UnknownType;
    qsizetype undecided = 0; // NULLs that came before the kind was known
    bool sharing = true; // equal texts are still looked up
    QVector<qint64> numbers; // Integer; Date as the Julian day; DateTime as UTC milliseconds
    QVector<double> reals; // NaN for NULL
    QVector<quint32> texts; // index into pool
    QVector<QString> pool;
    QVector<QVariant> any;

    qsizetype size() const
    {
        switch (kind) {
        case Kind::Undecided:
            return undecided;
        case Kind::Integer:
        case Kind::Date:
        case Kind::DateTime:
            return numbers.size();
        case Kind::Real:
            return reals.size();
        case Kind::Text:
            return texts.size();
        case Kind::Any:
            return any.size();
        }
        return 0;
    }

    QVariant value(qsizetype row) const
    {
        const QVariant null{QMetaType(metaType)};
        switch (kind) {
        case Kind::Undecided:
            return null;
        case Kind::Integer: {
            const qint64 n = numbers.at(row);
            if (n == kNullNumber)
                return null;
            if (metaType == QMetaType::Int)
                return QVariant(int(n));
            if (metaType == QMetaType::Bool)
                return QVariant(n != 0);
            return QVariant(qlonglong(n));
        }
        case Kind::Real: {
            const double x = reals.at(row);
            return std::isnan(x) ? null : QVariant(x);
        }
        case Kind::Date: {
            const qint64 n = numbers.at(row);
            return n == kNullNumber ? null : QVariant(QDate::fromJulianDay(n));
        }
        case Kind::DateTime: {
            const qint64 n = numbers.at(row);
            return n == kNullNumber ? null : QVariant(QDateTime::fromMSecsSinceEpoch(n, Qt::UTC));
        }
        case Kind::Text: {
            const quint32 i = texts.at(row);
            return i == kNullText ? null : QVariant(pool.at(i));
        }
        case Kind::Any:
            return any.at(row);
        }
        return null;
    }

    void reserve(qsizetype rows)
    {
        switch (kind) {
        case Kind::Undecided:
            break;
        case Kind::Integer:
        case Kind::Date:
        case Kind::DateTime:
            numbers.reserve(rows);
            break;
        case Kind::Real:
            reals.reserve(rows);
            break;
        case Kind::Text:
            texts.reserve(rows);
            break;
        case Kind::Any:
            any.reserve(rows);
            break;
        }
    }

    void add(const QVariant &v, DistinctTexts &seenTexts, qsizetype reserved)
    {
        if (kind == Kind::Any) {
            any.append(v);
            return;
        }
        if (v.isNull()) {
            if (metaType == QMetaType::UnknownType)
                metaType = v.typeId();
            addNull();
            return;
        }
        if (kind == Kind::Undecided)
            decide(v.typeId(), reserved);
        if (!store(v, seenTexts)) {
            becomeAny();
            any.append(v);
        }
    }

    void addNull()
    {
        switch (kind) {
        case Kind::Undecided:
            ++undecided;
            break;
        case Kind::Integer:
        case Kind::Date:
        case Kind::DateTime:
            numbers.append(kNullNumber);
            break;
        case Kind::Real:
            reals.append(std::numeric_limits<double>::quiet_NaN());
            break;
        case Kind::Text:
            texts.append(kNullText);
            break;
        case Kind::Any:
            any.append(QVariant());
            break;
        }
    }

    void decide(int type, qsizetype reserved)
    {
        metaType = type;
        switch (type) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            kind = Kind::Integer;
            break;
        case QMetaType::Double:
            kind = Kind::Real;
            break;
        case QMetaType::QDate:
            kind = Kind::Date;
            break;
        case QMetaType::QDateTime:
            kind = Kind::DateTime;
            break;
        case QMetaType::QString:
            kind = Kind::Text;
            break;
        default:
            kind = Kind::Any;
            break;
        }
        reserve(std::max(reserved, undecided));
        const qsizetype nulls = undecided;
        undecided = 0;
        for (qsizetype i = 0; i < nulls; ++i)
            addNull();
    }

    void addText(QStringView text, DistinctTexts &seenTexts, qsizetype reserved)
    {
        if (kind == Kind::Undecided)
            decide(QMetaType::QString, reserved);
        if (kind != Kind::Text || !storeText(text, seenTexts)) {
            if (kind != Kind::Any)
                becomeAny();
            any.append(QVariant(text.toString()));
        }
    }

    bool store(const QVariant &v, DistinctTexts &seenTexts)
    {
        if (v.typeId() != metaType)
            return false;
        switch (kind) {
        case Kind::Integer: {
            const qint64 n = metaType == QMetaType::Bool ? qint64(v.toBool()) : v.toLongLong();
            if (n == kNullNumber)
                return false;
            numbers.append(n);
            return true;
        }
        case Kind::Real: {
            const double x = v.toDouble();
            if (std::isnan(x))
                return false;
            reals.append(x);
            return true;
        }
        case Kind::Date: {
            const QDate d = v.toDate();
            if (!d.isValid())
                return false;
            numbers.append(d.toJulianDay());
            return true;
        }
        case Kind::DateTime: {
            const QDateTime dt = v.toDateTime();
            if (!dt.isValid() || dt.timeSpec() != Qt::UTC)
                return false;
            numbers.append(dt.toMSecsSinceEpoch());
            return true;
        }
        case Kind::Text:
            return storeText(v.toString(), seenTexts);
        default:
            return false;
        }
    }

    bool storeText(QStringView text, DistinctTexts &seenTexts)
    {
        if (pool.size() >= qsizetype(kNullText))
            return false;
        if (sharing) {
            const quint64 h = DistinctTexts::hash(text);
            const qint64 found = seenTexts.find(text, h, pool);
            if (found >= 0) {
                texts.append(quint32(found));
                return true;
            }
            seenTexts.insert(h, quint32(pool.size()));
            if (seenTexts.size() >= kDistinctTextsToJudge && seenTexts.size() * 2 > texts.size()) {
                sharing = false;
                seenTexts = {};
            }
        }
        texts.append(quint32(pool.size()));
        pool.append(text.toString());
        return true;
    }

    void becomeAny()
    {
        QVector<QVariant> values;
        values.reserve(size() + 1);
        for (qsizetype r = 0; r < size(); ++r)
            values.append(value(r));
        numbers = {};
        reals = {};
        texts = {};
        pool = {};
        kind = Kind::Any;
        any = std::move(values);
    }

    void squeeze()
    {
        numbers.squeeze();
        reals.squeeze();
        texts.squeeze();
        pool.squeeze();
        any.squeeze();
    }

    QVector<double> orderKeys() const
    {
        constexpr double lowest = -std::numeric_limits<double>::infinity();
        const qsizetype n = size();
        QVector<double> keys(n, lowest);
        switch (kind) {
        case Kind::Undecided:
            break;
        case Kind::Integer:
        case Kind::Date:
        case Kind::DateTime:
            for (qsizetype r = 0; r < n; ++r)
                if (numbers.at(r) != kNullNumber)
                    keys[r] = double(numbers.at(r));
            break;
        case Kind::Real:
            for (qsizetype r = 0; r < n; ++r)
                if (!std::isnan(reals.at(r)))
                    keys[r] = reals.at(r);
            break;
        case Kind::Text: {
            const QVector<double> ranks = collationRanks();
            for (qsizetype r = 0; r < n; ++r)
                if (texts.at(r) != kNullText)
                    keys[r] = ranks.at(texts.at(r));
            break;
        }
        case Kind::Any: {
            QVector<int> order(n);
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return compareFieldValues(any.at(a), any.at(b)) < 0; });
            double rank = 0;
            for (qsizetype i = 0; i < n; ++i) {
                if (i > 0 && compareFieldValues(any.at(order[i - 1]), any.at(order[i])) != 0)
                    ++rank;
                if (!any.at(order[i]).isNull())
                    keys[order[i]] = rank;
            }
            break;
        }
        }
        return keys;
    }

    // The place of each distinct text in Japanese collation order: one collation key per
    // distinct text, so that a long list is ordered by comparing plain numbers.
    QVector<double> collationRanks() const
    {
        QCollator collator(QLocale(QLocale::Japanese, QLocale::Japan));
        std::vector<QCollatorSortKey> sortKeys;
        sortKeys.reserve(pool.size());
        for (const QString &text : pool)
            sortKeys.push_back(collator.sortKey(text));
        QVector<int> order(pool.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return sortKeys[a].compare(sortKeys[b]) < 0; });
        QVector<double> ranks(pool.size());
        double rank = 0;
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (i > 0 && sortKeys[order[i - 1]].compare(sortKeys[order[i]]) != 0)
                ++rank;
            ranks[order[i]] = rank;
        }
        return ranks;
    }
};

struct RecordSet::Columns {
    QVector<Column> columns;
    int rowCount = 0;
    mutable QHash<int, QVector<double>> orderKeys; // column -> its keys, once asked for
};

RecordSet::RecordSet() : m_columns(std::make_shared<Columns>())
{ }

RecordSet::RecordSet(QStringList fieldNames, const QVector<QVector<QVariant>> &rows)
{
    const int fields = int(fieldNames.size());
    Builder builder(std::move(fieldNames));
    builder.reserve(rows.size());
    for (const QVector<QVariant> &row : rows)
        for (int column = 0; column < fields; ++column)
            builder.add(row.value(column));
    *this = builder.finish();
}

int RecordSet::rowCount() const
{
    return m_columns->rowCount;
}

void RecordSet::indexFields()
{
    m_index.clear();
    for (int i = 0; i < m_fieldNames.size(); ++i)
        m_index.insert(m_fieldNames[i].toLower(), i);
}

int RecordSet::fieldIndex(const QString &name) const
{
    return m_index.value(name.toLower(), -1);
}

DbField RecordSet::field(int row, const QString &name) const
{
    const int column = fieldIndex(name);
    if (column < 0)
        throw std::out_of_range("no field " + name.toStdString());
    return field(row, column);
}

DbField RecordSet::field(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_fieldNames.size())
        throw std::out_of_range("no row " + std::to_string(row) + " column " + std::to_string(column));
    return DbField(value(row, column));
}

QVariant RecordSet::value(int row, int column) const
{
    return m_columns->columns.at(column).value(row);
}

QVector<double> RecordSet::orderKeys(int column) const
{
    auto found = m_columns->orderKeys.constFind(column);
    if (found == m_columns->orderKeys.constEnd())
        found = m_columns->orderKeys.insert(column, m_columns->columns.at(column).orderKeys());
    return *found;
}

struct RecordSet::Builder::Dedup {
    QVector<DistinctTexts> seenTexts; // per column
    qsizetype reserved = 0;
};

RecordSet::Builder::Builder(QStringList fieldNames) : m_dedup(std::make_unique<Dedup>())
{
    m_records.m_fieldNames = std::move(fieldNames);
    m_records.indexFields();
    m_records.m_columns->columns.resize(m_records.m_fieldNames.size());
    m_dedup->seenTexts.resize(m_records.m_fieldNames.size());
}

RecordSet::Builder::~Builder() = default;

void RecordSet::Builder::reserve(qsizetype rows)
{
    m_dedup->reserved = rows;
    for (Column &column : m_records.m_columns->columns)
        column.reserve(rows);
}

void RecordSet::Builder::add(const QVariant &value)
{
    Columns &columns = *m_records.m_columns;
    columns.columns[m_column].add(value, m_dedup->seenTexts[m_column], m_dedup->reserved);
    if (++m_column == columns.columns.size()) {
        m_column = 0;
        ++columns.rowCount;
    }
}

void RecordSet::Builder::addText(QStringView text)
{
    Columns &columns = *m_records.m_columns;
    columns.columns[m_column].addText(text, m_dedup->seenTexts[m_column], m_dedup->reserved);
    if (++m_column == columns.columns.size()) {
        m_column = 0;
        ++columns.rowCount;
    }
}

RecordSet RecordSet::Builder::finish()
{
    for (Column &column : m_records.m_columns->columns)
        column.squeeze();
    m_dedup = std::make_unique<Dedup>();
    RecordSet done = std::move(m_records);
    m_records = RecordSet();
    return done;
}

#include "platform/core/OdbcBlockReader.h"

#include "platform/core/OdbcHandle.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

static_assert(std::is_same_v<SQLULEN, unsigned long>, "the rows fetched are counted in an SQLULEN");
static_assert(std::is_same_v<SQLUSMALLINT, unsigned short>, "the rows' states are SQLUSMALLINTs");

namespace {

// Rows of one block: enough that the calls per block cost nothing beside its values, few
// enough that the bound arrays stay small beside the rows they fill. The list read as fast
// with 32, 64 or 256 rows; 256 held 13 MB more at the program's first read.
constexpr int kRowsPerBlock = 64;
// UTF-16 code units a text column holds in its array, terminator excluded: the longest
// value of a character varying(255) column in the basic plane. A longer text is read whole
// on its own.
constexpr SQLULEN kBoundTextUnits = 255;
constexpr SQLULEN kBoundBytes = 512;

} // namespace

// One bound column: its values in one array, their lengths (or SQL_NULL_DATA) in another.
// A value of fixed size lies at its type's size from the last, as the driver writes it,
// whatever its alignment: it is copied out.
struct OdbcBlockReader::Column {
    enum class Kind { Int, UInt, Int64, UInt64, Real, Date, Time, DateTime, Text, Bytes };
    Kind kind = Kind::Text;
    QMetaType type; // of the values, and of the column's NULLs
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLLEN width = 0; // bytes per row
    std::vector<char> values;
    std::vector<SQLLEN> lengths;

    static Column described(SQLSMALLINT sqlType, SQLULEN size, bool isUnsigned);

    const char *at(int row) const { return values.data() + row * width; }
    bool holdsWhole(int row) const // a NULL too
    {
        const SQLLEN length = lengths[size_t(row)];
        if (kind == Kind::Text)
            return length != SQL_NO_TOTAL && length <= width - SQLLEN(sizeof(SQLWCHAR));
        if (kind == Kind::Bytes)
            return length != SQL_NO_TOTAL && length <= width;
        return true;
    }

    template <typename T> T fixed(int row) const
    {
        T v;
        std::memcpy(&v, at(row), sizeof v);
        return v;
    }

    QVariant value(int row) const
    {
        if (lengths[size_t(row)] == SQL_NULL_DATA)
            return QVariant(type);
        switch (kind) {
        case Kind::Int:
            return QVariant(int(fixed<SQLINTEGER>(row)));
        case Kind::UInt:
            return QVariant(uint(fixed<SQLUINTEGER>(row)));
        case Kind::Int64:
            return QVariant(qlonglong(fixed<SQLBIGINT>(row)));
        case Kind::UInt64:
            return QVariant(qulonglong(fixed<SQLUBIGINT>(row)));
        case Kind::Real:
            return QVariant(fixed<SQLDOUBLE>(row));
        case Kind::Date: {
            const auto d = fixed<SQL_DATE_STRUCT>(row);
            return QVariant(QDate(d.year, d.month, d.day));
        }
        case Kind::Time: {
            const auto t = fixed<SQL_TIME_STRUCT>(row);
            return QVariant(QTime(t.hour, t.minute, t.second));
        }
        case Kind::DateTime: {
            // The fields as the server sent them, never shifted through the local zone: a
            // time in an hour that the local clocks skipped stays as it is.
            const auto ts = fixed<SQL_TIMESTAMP_STRUCT>(row);
            return QVariant(QDateTime(QDate(ts.year, ts.month, ts.day),
                                      QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000)), Qt::UTC));
        }
        case Kind::Text:
            return QVariant(text(at(row), lengths[size_t(row)]).toString());
        case Kind::Bytes:
            return QVariant(QByteArray(at(row), lengths[size_t(row)]));
        }
        return QVariant(type);
    }

    static QStringView text(const char *utf16, SQLLEN bytes)
    {
        return QStringView(reinterpret_cast<const char16_t *>(utf16), bytes / qsizetype(sizeof(SQLWCHAR)));
    }
};

OdbcBlockReader::OdbcBlockReader(const QSqlDatabase &database)
    : m_connection(OdbcConnectionHandle(database)), m_rowStates(kRowsPerBlock)
{ }

OdbcBlockReader::~OdbcBlockReader()
{
    if (m_statement)
        SQLFreeHandle(SQL_HANDLE_STMT, m_statement);
}

// The statement is freed at once: the caller may close a connection that the failure
// found lost, and a statement must not outlive its connection.
// A failure of the reader's own (m_error set already) keeps its text.
int OdbcBlockReader::failed()
{
    if (m_error.isEmpty()) {
        const OdbcDiagnostics statement = ReadOdbcDiagnostics(SQL_HANDLE_STMT, m_statement);
        m_error = statement.text;
        m_sqlState = statement.sqlState;
        const QString connection = ReadOdbcDiagnostics(SQL_HANDLE_DBC, m_connection).text;
        if (!connection.isEmpty() && !m_error.contains(connection))
            m_error += (m_error.isEmpty() ? QString() : QStringLiteral(" ")) + connection;
    }
    if (m_error.isEmpty())
        m_error = QStringLiteral("the ODBC driver failed without a message");
    SQLFreeHandle(SQL_HANDLE_STMT, m_statement);
    m_statement = nullptr;
    m_columns.clear();
    m_names.clear();
    return -1;
}

int OdbcBlockReader::read(const QString &sql, std::unique_ptr<RecordSet::Builder> &rows)
{
    m_error.clear();
    m_sqlState.clear();
    if (!m_statement) {
        if (!m_connection) {
            m_error = QStringLiteral("the connection is not open");
            return -1;
        }
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_connection, &m_statement))) {
            m_statement = nullptr;
            m_error = ReadOdbcDiagnostics(SQL_HANDLE_DBC, m_connection).text;
            return -1;
        }
        if (!SQL_SUCCEEDED(SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_ARRAY_SIZE,
                                          reinterpret_cast<SQLPOINTER>(SQLULEN(kRowsPerBlock)), 0))
            || !SQL_SUCCEEDED(SQLSetStmtAttr(m_statement, SQL_ATTR_ROWS_FETCHED_PTR, &m_rowsInBlock, 0))
            || !SQL_SUCCEEDED(SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_STATUS_PTR, m_rowStates.data(), 0)))
            return failed();
    }
    QVector<SQLWCHAR> statement(sql.size() + 1);
    std::memcpy(statement.data(), sql.utf16(), size_t(sql.size()) * sizeof(SQLWCHAR));
    if (!SQL_SUCCEEDED(SQLExecDirectW(m_statement, statement.data(), SQLINTEGER(sql.size()))))
        return failed();
    if (m_columns.empty() ? !bindColumns(rows) : !sameColumns())
        return failed();
    int read = 0;
    for (;;) {
        const SQLRETURN fetched = SQLFetch(m_statement);
        if (fetched == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(fetched) || !addBlock(int(m_rowsInBlock), *rows))
            return failed();
        read += int(m_rowsInBlock);
    }
    SQLFreeStmt(m_statement, SQL_CLOSE);
    return read;
}

// A column of the array type that gives its values as the connection's own queries hold
// them; its arrays are still empty.
OdbcBlockReader::Column OdbcBlockReader::Column::described(SQLSMALLINT sqlType, SQLULEN size, bool isUnsigned)
{
    const auto column = [](Kind kind, QMetaType::Type type, SQLSMALLINT cType, SQLLEN width) {
        Column c;
        c.kind = kind;
        c.type = QMetaType(type);
        c.cType = cType;
        c.width = width;
        return c;
    };
    switch (sqlType) {
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIT:
    case SQL_TINYINT:
        if (isUnsigned || sqlType == SQL_TINYINT)
            return column(Kind::UInt, QMetaType::UInt, SQL_C_ULONG, sizeof(SQLUINTEGER));
        return column(Kind::Int, QMetaType::Int, SQL_C_SLONG, sizeof(SQLINTEGER));
    case SQL_BIGINT:
        if (isUnsigned)
            return column(Kind::UInt64, QMetaType::ULongLong, SQL_C_UBIGINT, sizeof(SQLUBIGINT));
        return column(Kind::Int64, QMetaType::LongLong, SQL_C_SBIGINT, sizeof(SQLBIGINT));
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return column(Kind::Real, QMetaType::Double, SQL_C_DOUBLE, sizeof(SQLDOUBLE));
    case SQL_DATE: // the same types as ODBC 2 names them, as the driver may report them
    case SQL_TYPE_DATE:
        return column(Kind::Date, QMetaType::QDate, SQL_C_TYPE_DATE, sizeof(SQL_DATE_STRUCT));
    case SQL_TIME:
    case SQL_TYPE_TIME:
        return column(Kind::Time, QMetaType::QTime, SQL_C_TYPE_TIME, sizeof(SQL_TIME_STRUCT));
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        return column(Kind::DateTime, QMetaType::QDateTime, SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT));
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return column(Kind::Bytes, QMetaType::QByteArray, SQL_C_BINARY, kBoundBytes);
    default: {
        // Texts, and whatever else the server sends as text. A declared size is no bound
        // here: the driver states a size for texts of any length.
        const SQLULEN units = std::clamp<SQLULEN>(size, 1, kBoundTextUnits) + 1;
        return column(Kind::Text, QMetaType::QString, SQL_C_WCHAR, SQLLEN(units * sizeof(SQLWCHAR)));
    }
    }
}

// The name and the bound type of each column of the statement's result.
bool OdbcBlockReader::describeColumns(QStringList &names, std::vector<Column> &columns)
{
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(m_statement, &count)))
        return false;
    columns.resize(size_t(count));
    for (SQLUSMALLINT i = 0; i < SQLUSMALLINT(count); ++i) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(m_statement, i + 1, name, SQLSMALLINT(std::size(name)), &nameLength,
                                           &sqlType, &size, &digits, &nullable)))
            return false;
        names << QString::fromUtf16(reinterpret_cast<const char16_t *>(name),
                                    std::min<qsizetype>(nameLength, qsizetype(std::size(name)) - 1));
        SQLLEN isUnsigned = SQL_FALSE;
        SQLColAttributeW(m_statement, i + 1, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
        columns[i] = Column::described(sqlType, size, isUnsigned == SQL_TRUE);
    }
    return true;
}

// Each column bound to an array of its type, a value for each row of a block.
bool OdbcBlockReader::bindColumns(std::unique_ptr<RecordSet::Builder> &rows)
{
    if (!describeColumns(m_names, m_columns))
        return false;
    for (SQLUSMALLINT i = 0; i < SQLUSMALLINT(m_columns.size()); ++i) {
        Column &c = m_columns[i];
        c.values.resize(size_t(c.width) * kRowsPerBlock);
        c.lengths.resize(kRowsPerBlock);
        if (!SQL_SUCCEEDED(SQLBindCol(m_statement, i + 1, c.cType, c.values.data(), c.width, c.lengths.data())))
            return false;
    }
    if (!rows)
        rows = std::make_unique<RecordSet::Builder>(m_names);
    return true;
}

// The bound arrays serve a later statement only when it gives the columns of the first one,
// by name and type, and as wide as bound: a text column declared wider is read as wide as
// the first one's, the longer texts whole on their own.
bool OdbcBlockReader::sameColumns()
{
    QStringList names;
    std::vector<Column> columns;
    if (!describeColumns(names, columns))
        return false;
    const bool same = names == m_names
        && std::equal(columns.begin(), columns.end(), m_columns.begin(), m_columns.end(),
                      [](const Column &a, const Column &b) { return a.kind == b.kind; });
    if (!same)
        m_error = QStringLiteral("a statement gives other columns (%1) than the first one read (%2)")
                      .arg(names.join(QLatin1Char(',')), m_names.join(QLatin1Char(',')));
    return same;
}

bool OdbcBlockReader::addBlock(int rowsInBlock, RecordSet::Builder &rows)
{
    for (int r = 0; r < rowsInBlock; ++r) {
        // A row whose values the driver could not convert fails the read, as a single row would.
        if (m_rowStates[size_t(r)] == SQL_ROW_ERROR)
            return false;
        for (int i = 0; i < int(m_columns.size()); ++i) {
            const Column &c = m_columns[size_t(i)];
            if (c.holdsWhole(r)) {
                if (c.kind == Column::Kind::Text && c.lengths[size_t(r)] != SQL_NULL_DATA)
                    rows.addText(Column::text(c.at(r), c.lengths[size_t(r)]));
                else
                    rows.add(c.value(r));
                continue;
            }
            QByteArray whole;
            if (!readWhole(i, r, whole))
                return false;
            if (c.kind == Column::Kind::Text)
                rows.addText(Column::text(whole.constData(), whole.size()));
            else
                rows.add(whole);
        }
    }
    return true;
}

// A value longer than its column's room, read whole from its row in pieces.
bool OdbcBlockReader::readWhole(int column, int row, QByteArray &bytes)
{
    const Column &c = m_columns[size_t(column)];
    if (!SQL_SUCCEEDED(SQLSetPos(m_statement, SQLSETPOSIROW(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
        return false;
    const SQLLEN terminator = c.kind == Column::Kind::Text ? SQLLEN(sizeof(SQLWCHAR)) : 0;
    char piece[8192];
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN got = SQLGetData(m_statement, SQLUSMALLINT(column + 1), c.cType, piece, sizeof piece, &length);
        if (got == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(got))
            return false;
        const SQLLEN room = SQLLEN(sizeof piece) - terminator;
        bytes.append(piece, length == SQL_NO_TOTAL || length > room ? room : std::max<SQLLEN>(length, 0));
        if (got == SQL_SUCCESS)
            return true;
    }
}

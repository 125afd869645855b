#pragma once

#include <QDateTime>

#include <functional>

// Where windows and stores ask for "now" and "today": this PC's clock, or the database
// server's where an action stamps the server's time; and where the waits of the program (those
// between attempts to reach a lost server) read how much time has passed. The program runs on
// the system clock; a test puts another in its place (setCurrent) to run date-dependent
// behaviour at the dates it chooses, or to let a wait pass without waiting.
class Clock {
public:
    virtual ~Clock() = default;

    // This PC's date and time, in local time.
    virtual QDateTime now() const = 0;
    // The database server's current time as a wall-clock value (time spec UTC carrying the
    // fields, as fetched values do). A database error reaches the caller.
    virtual QDateTime serverNow() const = 0;
    // This PC's date.
    QDate today() const { return now().date(); }
    // Milliseconds since a fixed moment, on a clock that only moves forward (whatever is done
    // to the date and time): for waits, never for dates. The system's steady clock by default.
    virtual qint64 elapsedMs() const;

    // The clock every caller asks; the system clock unless a test set another.
    static const Clock &current();
    // Puts Clock in place of the current one (nullptr: the system clock again) and returns
    // the one it replaced.
    static const Clock *setCurrent(const Clock *clock);
};

// The real clocks: the PC's, and the server's through the reader the session provides
// (without one, the PC's wall-clock time stands in).
class SystemClock final : public Clock {
public:
    using ServerTimeReader = std::function<QDateTime()>;

    static SystemClock &instance();
    void setServerTimeReader(ServerTimeReader reader);

    QDateTime now() const override;
    QDateTime serverNow() const override;

private:
    ServerTimeReader m_serverTime;
};

// The wall-clock value of Time (its date and time fields) with time spec UTC, as the server's
// times are carried.
QDateTime asWallClock(const QDateTime &time);

#pragma once

#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Support/MacKeyCodes.hpp"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace tessarune::live {

// Prints, as a screen reader hears it, every element of the application that takes the focus, and
// "HIDDEN" with it when that element says it is not showing (scrolled away); an element that is gone
// before the reader can ask about it is printed as "GONE" and the error. An element that tells its new
// name is printed as "NAMED", a notification shown as "ANNOUNCED" and its text (lines joined by " / ").
// The description of an element that takes the focus with one, or of the focused element when it
// tells a new one, is printed as "DESCRIBED [role] name|description". Argument: application name.
inline constexpr const char* focusListenerScript = R"PY(
from gi.repository import GLib
app_name = sys.argv[1]

def on_event(event):
    if event.detail1 != 1:
        return
    source = event.source
    try:
        if source.getApplication().name != app_name:
            return
        print("FOCUSED [%s] %s" % (source.getRoleName(), source.name))
        if source.description:
            print("DESCRIBED [%s] %s|%s" % (source.getRoleName(), source.name, source.description))
        if not source.getState().contains(pyatspi.STATE_SHOWING):
            print("HIDDEN [%s] %s" % (source.getRoleName(), source.name))
    except Exception as error:
        print("GONE %s" % (str(error).splitlines() or [type(error).__name__])[0])
    sys.stdout.flush()

def on_name(event):
    source = event.source
    try:
        if source.getApplication().name == app_name:
            print("NAMED [%s] %s" % (source.getRoleName(), source.name))
            sys.stdout.flush()
    except Exception:
        pass  # a name told by an element that is gone by now is no focus a reader misses

def on_description(event):
    source = event.source
    try:
        if source.getApplication().name == app_name and source.getState().contains(pyatspi.STATE_FOCUSED):
            print("DESCRIBED [%s] %s|%s" % (source.getRoleName(), source.name, source.description))
            sys.stdout.flush()
    except Exception:
        pass

def on_shown(event):
    if event.detail1 != 1:
        return
    source = event.source
    try:
        if source.getApplication().name == app_name and source.getRoleName() == "notification":
            print("ANNOUNCED %s" % source.name.replace("\n", " / "))
            sys.stdout.flush()
    except Exception:
        pass

pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused")
pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
pyatspi.Registry.registerEventListener(on_description, "object:property-change:accessible-description")
pyatspi.Registry.registerEventListener(on_shown, "object:state-changed:showing")
stop_with_the_test()
GLib.timeout_add(300, lambda: (print("READY"), sys.stdout.flush(), False)[2])
pyatspi.Registry.start()
)PY";

// The focus listener above, run against the program's accessibility bus for the test's span.
class FocusListener {
public:
    explicit FocusListener(const AccessibilityBus& bus) {
        QFile file(m_dir.filePath(QStringLiteral("listener.py")));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray(atSpiClientPrelude) + focusListenerScript);
            file.close();
        }
        m_process.setProcessEnvironment(bus.clientEnvironment());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"), {file.fileName(), QStringLiteral("Tessarune")});
    }
    ~FocusListener() {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    FocusListener(const FocusListener&) = delete;
    FocusListener& operator=(const FocusListener&) = delete;

    QString output() {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    // The focus lines heard so far.
    QStringList heard() { return linesAfter(QStringLiteral("FOCUSED ")); }
    // The focus lines heard of elements that said they were not showing.
    QStringList hidden() { return linesAfter(QStringLiteral("HIDDEN ")); }
    // The elements that told a new name, with the name they have when the reader asks.
    QStringList named() { return linesAfter(QStringLiteral("NAMED ")); }
    // The descriptions heard with the focus, or told by the focused element: "[role] name|description".
    QStringList described() { return linesAfter(QStringLiteral("DESCRIBED ")); }
    // What the program announced, in order.
    QStringList announced() { return linesAfter(QStringLiteral("ANNOUNCED ")); }
    // The focus events of elements that were gone before they could be read.
    QStringList lost() {
        return output().split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^GONE ")));
    }
    bool ready() {
        return waitUntil([&] { return output().contains(QStringLiteral("READY")) || m_process.state() == QProcess::NotRunning; }, 30000) &&
               output().contains(QStringLiteral("READY"));
    }
    // Waits until the last element to take the focus, after the first `skip` ones, is `element`
    // ("[role] name").
    // Waits until an element whose line starts with `prefix` (a role: "[list item] ") takes the focus
    // after the first `skip` ones, however slowly it is heard; answers the last line heard then, empty
    // when none comes.
    QString waitForNextOf(const QString& prefix, qsizetype skip, int timeoutMs = 60000) {
        QString last;
        waitUntil([&] {
            const QStringList lines = heard();
            last = lines.size() > skip ? lines.last() : QString();
            return last.startsWith(prefix);
        }, timeoutMs);
        return last.startsWith(prefix) ? last : QString();
    }
    bool waitForLast(const QString& element, qsizetype skip = 0, int timeoutMs = 15000) {
        return waitUntil([&] {
            const QStringList lines = heard();
            return lines.size() > skip && lines.last() == element;
        }, timeoutMs);
    }

private:
    // What follows `prefix` on each line that starts with it.
    QStringList linesAfter(const QString& prefix) {
        QStringList lines;
        for (const QString& line : output().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(prefix)) {
                lines.append(line.mid(prefix.size()));
            }
        }
        return lines;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_output;
};

// Presses Tab (Shift+Tab when `backwards`) through `input` until `heard` hears `element` ("[role]
// name") take the focus; false after `limit` presses. Each press waits until its own stop is heard,
// a named element that ends an entry (a list is heard before its current row, which is no stop), so
// that no press is made after the element was reached.
inline bool tabUntilHeard(FocusListener& heard, LiveInput& input, const QString& element, int limit,
                          bool backwards = false) {
    using test::macKeys::macShift;
    using test::macKeys::macTab;
    for (int presses = 0; presses < limit; ++presses) {
        const qsizetype before = heard.heard().size();
        if (backwards) {
            input.chord({key(macShift), key(macTab)});
        } else {
            input.chord({key(macTab)});
        }
        waitUntil([&] {
            const QStringList since = heard.heard().mid(before);
            return since.contains(element) ||
                   (!since.isEmpty() && !since.last().startsWith(QStringLiteral("[list item] ")) &&
                    !since.last().startsWith(QStringLiteral("[panel] ")) && !since.last().endsWith(QStringLiteral("] ")));
        }, 30000);
        if (heard.heard().mid(before).contains(element)) {
            return true;
        }
    }
    return false;
}

} // namespace tessarune::live

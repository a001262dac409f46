/*
 * Keeps one process-wide table of listeners by id, each tied to a file's key, and calls the ones
 * whose key matches when runsQueued() reports that file. One mutex guards the table, the id
 * counter and every call made to a listener.
 */
#include "records/MesOutboxNews.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <mutex>

namespace {
struct Subscription
{
    QString file;
    MesOutboxNews::Listener listener;
};

// Listeners are called under the mutex: stopListening() then cannot return while one runs.
std::mutex listenersMutex;
std::map<int, Subscription> &listeners()
{
    static std::map<int, Subscription> all;
    return all;
}
int lastId = 0;
}

int MesOutboxNews::listen(const QString &file, Listener listener)
{
    const std::lock_guard<std::mutex> lock(listenersMutex);
    // Ids start at 1 and are never reused. The key makes different spellings of one path match.
    listeners()[++lastId] = {keyOf(file), std::move(listener)};
    return lastId;
}

void MesOutboxNews::stopListening(int id)
{
    const std::lock_guard<std::mutex> lock(listenersMutex);
    listeners().erase(id);
}

void MesOutboxNews::runsQueued(const QString &file, int runs)
{
    const QString key = keyOf(file);
    const std::lock_guard<std::mutex> lock(listenersMutex);
    for (const auto &entry : listeners())
        if (entry.second.file == key)
            entry.second.listener(runs);
}

QString MesOutboxNews::keyOf(const QString &file)
{
    // An empty path keeps an empty key, so it does not turn into the current directory's path.
    return file.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}

#pragma once

#include <QString>
#include <QStringList>
#include <any>
#include <functional>
#include <map>
#include <typeindex>
#include <vector>

class QWidget;

// Where the areas of the application plug in their screens. One is made at start-up, each area
// adds its entries in one registration call, and it is handed to whoever presents screens.
// Entries are kept per type, so every presenter defines a request of its own and finds only
// what was registered for it; within a type they keep the order of registration, and a later
// entry under the same name replaces the earlier one in its place. Registration is explicit
// (a static library drops self-registering objects).
class ScreenRegistry
{
public:
    // A screen built for a presenter's request.
    template <class Request>
    using Screen = std::function<QWidget*(const Request&, QWidget* parent)>;

    template <class Entry> void add(const QString& name, Entry entry)
    {
        std::vector<Named>& named = m_entries[std::type_index(typeid(Entry))];
        for (Named& existing : named) {
            if (existing.name == name) {
                existing.entry = std::move(entry);
                return;
            }
        }
        named.push_back({name, std::move(entry)});
    }

    template <class Entry> const Entry* find(const QString& name) const
    {
        const auto kind = m_entries.find(std::type_index(typeid(Entry)));
        if (kind == m_entries.end())
            return nullptr;
        for (const Named& existing : kind->second)
            if (existing.name == name)
                return std::any_cast<Entry>(&existing.entry);
        return nullptr;
    }

    // The names of the entries of one type, in registration order.
    template <class Entry> QStringList names() const
    {
        QStringList all;
        const auto kind = m_entries.find(std::type_index(typeid(Entry)));
        if (kind != m_entries.end())
            for (const Named& existing : kind->second)
                all.append(existing.name);
        return all;
    }

    template <class Request> void addScreen(const QString& name, Screen<Request> screen)
    {
        add<Screen<Request>>(name, std::move(screen));
    }

    template <class Request> bool hasScreen(const QString& name) const
    {
        return find<Screen<Request>>(name) != nullptr;
    }

    // The screen registered under `name` for this request, or the placeholder (objectName
    // "screen-placeholder") while no area supplies it.
    template <class Request>
    QWidget* make(const QString& name, const Request& request, QWidget* parent) const
    {
        if (const Screen<Request>* screen = find<Screen<Request>>(name); screen && *screen)
            return (*screen)(request, parent);
        return placeholder(parent);
    }

    static QWidget* placeholder(QWidget* parent);

private:
    struct Named
    {
        QString name;
        std::any entry;
    };

    std::map<std::type_index, std::vector<Named>> m_entries;
};

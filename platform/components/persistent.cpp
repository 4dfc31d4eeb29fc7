/*
 * Implements property lookup and the name-keyed maps in which an object keeps its settings,
 * references and event handlers. Setters overwrite the entry under a name; getters insert nothing
 * and return a fallback when it is absent, so a caller cannot tell an unset name from one set to
 * that fallback.
 */
#include "platform/components/persistent.h"

#include "platform/components/component.h"

#include <QMetaObject>

#include <algorithm>

namespace rangeconv {

const char* IdentMap::nameOf(std::int64_t value) const {
    // The first match wins, so a value listed twice gets its earlier name; null means the value
    // has no name.
    const auto hit = std::find_if(entries.begin(), entries.end(),
                                  [value](const auto& entry) { return entry.first == value; });
    return hit == entries.end() ? nullptr : hit->second;
}

void TMethod::invoke() const {
    // DirectConnection runs the handler before invoke returns; a destroyed receiver has cleared
    // its QPointer, so the call is skipped.
    if (*this)
        QMetaObject::invokeMethod(receiver.data(), method.constData(), Qt::DirectConnection);
}

Property& PropertyList::add(Property property) {
    const auto same = std::find_if(items_.begin(), items_.end(),
                                   [&](const Property& p) { return p.name == property.name; });
    // Adding A, B, then A again leaves A, B, with the old A wholly replaced, its default and
    // stored condition included.
    if (same != items_.end())
        return *same = std::move(property);
    // Growth may move the items, so the returned reference holds only until the next add.
    return items_.emplace_back(std::move(property));
}

const PropertyList& TPersistent::Properties() const {
    static const PropertyList none;
    return none;
}

void TPersistent::DefineProperties(TWriter&) const {}

std::int64_t TPersistent::setting(const QByteArray& name, std::int64_t defaultValue) const {
    const auto hit = ordinals_.find(name);
    return hit == ordinals_.end() ? defaultValue : hit->second;
}

void TPersistent::setSetting(const QByteArray& name, std::int64_t value) {
    ordinals_[name] = value;
}

QString TPersistent::textSetting(const QByteArray& name) const {
    const auto hit = texts_.find(name);
    return hit == texts_.end() ? QString() : hit->second;
}

void TPersistent::setTextSetting(const QByteArray& name, const QString& value) {
    texts_[name] = value;
}

const TComponent* TPersistent::referenceSetting(const QByteArray& name) const {
    const auto hit = references_.find(name);
    // A destroyed component reads as null, just like a name never set.
    return hit == references_.end() ? nullptr : dynamic_cast<const TComponent*>(hit->second.data());
}

void TPersistent::setReferenceSetting(const QByteArray& name, TComponent* component) {
    references_[name] = component ? &component->object() : nullptr;
}

TMethod TPersistent::Event(const QByteArray& name) const {
    const auto hit = events_.find(name);
    return hit == events_.end() ? TMethod{} : hit->second;
}

void TPersistent::setEvent(const QByteArray& name, TMethod handler) {
    events_[name] = std::move(handler);
}

void TPersistent::fire(const QByteArray& name) const {
    Event(name).invoke();
}

} // namespace rangeconv

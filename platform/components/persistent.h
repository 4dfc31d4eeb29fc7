#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace rangeconv {

class TComponent;
class TPersistent;
class TWriter;

/// The identifiers of an enumeration, or of the members of a set, in ordinal order.
struct EnumType {
    std::vector<const char*> names;
};

/// Names for some values of an integer kind (colours, cursors, character sets).
struct IdentMap {
    std::vector<std::pair<std::int64_t, const char*>> entries;
    const char* nameOf(std::int64_t value) const;
};

/// An event handler: the method of receiver called when the event fires. The toolkit finds
/// the handler's name in the window's published methods; here those are the window's
/// slots.
struct TMethod {
    QPointer<QObject> receiver;
    QByteArray method;

    explicit operator bool() const { return receiver && !method.isEmpty(); }
    void invoke() const;
};

enum class PropertyKind {
    Integer,
    Int64,
    Float,
    Boolean,
    Enumeration,
    Set,
    Char,
    String,
    Object,
    Component,
    Event,
};

/// One published property: how to read it and when it is stored.
struct Property {
    QByteArray name;
    PropertyKind kind = PropertyKind::Integer;
    /// Integer, Int64, Boolean, Enumeration, Char (the code) and Set (bit n = member n).
    std::function<std::int64_t(const TPersistent&)> ordinal;
    std::function<double(const TPersistent&)> real;
    std::function<QString(const TPersistent&)> text;
    /// An object whose own properties are written in place of this one.
    std::function<const TPersistent*(const TPersistent&)> object;
    /// A component named by reference.
    std::function<const TComponent*(const TPersistent&)> component;
    std::function<TMethod(const TPersistent&)> event;
    const EnumType* type = nullptr;
    const IdentMap* idents = nullptr;
    /// The declared default of an ordinal property; none means every value is stored.
    std::optional<std::int64_t> defaultValue;
    /// Null: always stored.
    std::function<bool(const TPersistent&)> stored;
    /// False for a property that cannot be written back.
    bool writable = true;
};

/// The published properties of a class: its ancestors' first, each class's in declaration
/// order; a property declared again keeps its first place and takes the new declaration.
class PropertyList {
  public:
    const std::vector<Property>& items() const { return items_; }
    Property& add(Property property);

  private:
    std::vector<Property> items_;
};

/// Anything with published properties: components and the objects they hold (fonts, size
/// constraints, scroll bars, lists of lines).
class TPersistent {
  public:
    TPersistent() = default;
    virtual ~TPersistent() = default;
    TPersistent(const TPersistent&) = delete;
    TPersistent& operator=(const TPersistent&) = delete;

    virtual const PropertyList& Properties() const;
    /// The data a class streams beyond its published properties (the lines of a list, a
    /// window's pixels per inch), written after them.
    virtual void DefineProperties(TWriter& writer) const;

    /// Settings this stand-in keeps without acting on them (drag kinds, input method
    /// modes...): published so the recorded state has them, with the declared default
    /// until set.
    std::int64_t setting(const QByteArray& name, std::int64_t defaultValue) const;
    void setSetting(const QByteArray& name, std::int64_t value);
    QString textSetting(const QByteArray& name) const;
    void setTextSetting(const QByteArray& name, const QString& value);
    const TComponent* referenceSetting(const QByteArray& name) const;
    void setReferenceSetting(const QByteArray& name, TComponent* component);

    /// The handler of an event, empty while unassigned; fire calls it if assigned.
    TMethod Event(const QByteArray& name) const;
    void setEvent(const QByteArray& name, TMethod handler);
    void fire(const QByteArray& name) const;

  private:
    std::map<QByteArray, TMethod> events_;
    std::map<QByteArray, std::int64_t> ordinals_;
    std::map<QByteArray, QString> texts_;
    std::map<QByteArray, QPointer<QObject>> references_;
};

/// Declares the properties of class T on a list; the readers take a const T&.
template <typename T> class Publisher {
  public:
    explicit Publisher(PropertyList& list) : list_(list) {}

    template <typename F> Publisher& integer(const char* name, F read) {
        return ordinalOf(name, PropertyKind::Integer, read);
    }
    template <typename F> Publisher& integer(const char* name, const IdentMap& idents, F read) {
        ordinalOf(name, PropertyKind::Integer, read);
        last_->idents = &idents;
        return *this;
    }
    template <typename F> Publisher& int64(const char* name, F read) {
        return ordinalOf(name, PropertyKind::Int64, read);
    }
    template <typename F> Publisher& boolean(const char* name, F read) {
        return ordinalOf(name, PropertyKind::Boolean, read);
    }
    template <typename F> Publisher& enumeration(const char* name, const EnumType& type, F read) {
        ordinalOf(name, PropertyKind::Enumeration, read);
        last_->type = &type;
        return *this;
    }
    /// read gives the members as bits: bit n for the type's member n.
    template <typename F> Publisher& set(const char* name, const EnumType& type, F read) {
        ordinalOf(name, PropertyKind::Set, read);
        last_->type = &type;
        return *this;
    }
    template <typename F> Publisher& character(const char* name, F read) {
        return ordinalOf(name, PropertyKind::Char, read);
    }
    template <typename F> Publisher& real(const char* name, F read) {
        Property& p = begin(name, PropertyKind::Float);
        p.real = [read](const TPersistent& self) { return double(read(cast(self))); };
        return *this;
    }
    template <typename F> Publisher& string(const char* name, F read) {
        Property& p = begin(name, PropertyKind::String);
        p.text = [read](const TPersistent& self) { return QString(read(cast(self))); };
        return *this;
    }
    template <typename F> Publisher& object(const char* name, F read) {
        Property& p = begin(name, PropertyKind::Object);
        p.object = [read](const TPersistent& self) -> const TPersistent* {
            return read(cast(self));
        };
        return *this;
    }
    template <typename F> Publisher& reference(const char* name, F read) {
        Property& p = begin(name, PropertyKind::Component);
        p.component = [read](const TPersistent& self) -> const TComponent* {
            return read(cast(self));
        };
        return *this;
    }
    /// An event whose handler the object keeps under this name.
    Publisher& event(const char* name) {
        Property& p = begin(name, PropertyKind::Event);
        const QByteArray key(name);
        p.event = [key](const TPersistent& self) { return self.Event(key); };
        return *this;
    }
    Publisher& events(std::initializer_list<const char*> names) {
        for (const char* name : names)
            event(name);
        return *this;
    }

    /// A setting kept with the component (TPersistent::setting), published as an
    /// enumeration, a Boolean or an integer.
    Publisher& enumSetting(const char* name, const EnumType& type, std::int64_t defaultValue) {
        enumeration(name, type, settingReader(name, defaultValue));
        return defaults(defaultValue);
    }
    Publisher& setSetting(const char* name, const EnumType& type, std::int64_t defaultValue) {
        set(name, type, settingReader(name, defaultValue));
        return defaults(defaultValue);
    }
    Publisher& boolSetting(const char* name, bool defaultValue) {
        boolean(name, settingReader(name, defaultValue));
        return defaults(defaultValue);
    }
    Publisher& intSetting(const char* name, std::int64_t defaultValue) {
        integer(name, settingReader(name, defaultValue));
        return defaults(defaultValue);
    }
    Publisher& colorSetting(const char* name, const IdentMap& colors, std::int64_t defaultValue) {
        integer(name, colors, settingReader(name, defaultValue));
        return defaults(defaultValue);
    }
    Publisher& stringSetting(const char* name) {
        const QByteArray key(name);
        return string(name, [key](const T& self) { return self.textSetting(key); });
    }
    Publisher& referenceSetting(const char* name) {
        const QByteArray key(name);
        return reference(name, [key](const T& self) { return self.referenceSetting(key); });
    }

    /// Modifiers of the property declared last.
    Publisher& defaults(std::int64_t value) {
        last_->defaultValue = value;
        return *this;
    }
    template <typename F> Publisher& storedWhen(F condition) {
        last_->stored = [condition](const TPersistent& self) {
            return bool(condition(cast(self)));
        };
        return *this;
    }
    Publisher& neverStored() {
        last_->stored = [](const TPersistent&) { return false; };
        return *this;
    }
    Publisher& readOnly() {
        last_->writable = false;
        return *this;
    }

  private:
    static const T& cast(const TPersistent& self) { return static_cast<const T&>(self); }

    static auto settingReader(const char* name, std::int64_t defaultValue) {
        const QByteArray key(name);
        return [key, defaultValue](const T& self) { return self.setting(key, defaultValue); };
    }

    Property& begin(const char* name, PropertyKind kind) {
        Property property;
        property.name = name;
        property.kind = kind;
        last_ = &list_.add(std::move(property));
        return *last_;
    }
    template <typename F> Publisher& ordinalOf(const char* name, PropertyKind kind, F read) {
        Property& p = begin(name, kind);
        p.ordinal = [read](const TPersistent& self) { return std::int64_t(read(cast(self))); };
        return *this;
    }

    PropertyList& list_;
    Property* last_ = nullptr;
};

} // namespace rangeconv

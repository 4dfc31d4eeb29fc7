/*
 * Walks a component tree and emits it as tagged bytes. WriteDescendent fixes the root,
 * writeComponent recurses through the children, and writeProperty decides for each property
 * whether and how it is written. The encoder fills buffer_, which is passed on to the destination
 * between properties. Two pieces of state steer the naming: root_, against which references and
 * handlers are resolved, and prefix_, the dotted path of the object property being written.
 * Callbacks from DefineProperties write through the same writer and share both.
 */
#include "platform/components/writer.h"

#include "platform/components/component.h"
#include "platform/components/persistent_objects.h"

#include <QMetaMethod>
#include <QMetaObject>

#include <atomic>
#include <stdexcept>

namespace rangeconv {

namespace {

std::atomic<bool> defaultValueTestDisabled{false};

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

std::string bytes(const QByteArray& text) {
    return {text.constData(), static_cast<std::size_t>(text.size())};
}

// Climbs the owner chain, and the component itself counts, so root is owned through root. A null
// start gives false.
bool ownedThrough(const TComponent* component, const TComponent* root) {
    for (; component; component = component->Owner())
        if (component == root)
            return true;
    return false;
}

} // namespace

TWriter::TWriter(std::string& destination, std::size_t bufferSize)
    : destination_(destination), bufferSize_(bufferSize), encode_(buffer_) {
    buffer_.reserve(bufferSize_);
}

TWriter::~TWriter() {
    flush();
}

void TWriter::DisableDefaultValueTest() {
    defaultValueTestDisabled = true;
}

bool TWriter::DefaultValueTestDisabled() {
    return defaultValueTestDisabled;
}

void TWriter::WriteDescendent(const TComponent& root, const TComponent* ancestor) {
    if (ancestor)
        throw std::logic_error("windows inherited from other windows are not streamed");
    root_ = &root;
    encode_.raw(stream::kStreamSignature);
    writeComponent(root);
    flush();
}

// The first end tag closes the properties and the second the children, so a component without
// children ends in two in a row.
void TWriter::writeComponent(const TComponent& component) {
    encode_.tag(stream::kObject);
    encode_.text(component.ClassName());
    encode_.text(utf8(component.Name()));
    writeProperties(component);
    encode_.tag(stream::kEnd);
    component.GetChildren([this](const TComponent& child) { writeComponent(child); }, *root_);
    encode_.tag(stream::kEnd);
    flushIfFull();
}

void TWriter::writeProperties(const TPersistent& instance) {
    for (const Property& property : instance.Properties().items())
        writeProperty(instance, property);
    instance.DefineProperties(*this);
}

void TWriter::writeProperty(const TPersistent& instance, const Property& property) {
    if (!property.writable)
        return;
    // The stored condition comes before the default test, so disabling that test does not bring
    // back a property declared as not stored.
    if (property.stored && !property.stored(instance))
        return;
    if (!DefaultValueTestDisabled() && holdsDefault(instance, property))
        return;
    switch (property.kind) {
    case PropertyKind::Integer: {
        const std::int64_t value = property.ordinal(instance);
        const char* ident = property.idents ? property.idents->nameOf(value) : nullptr;
        writeName(property.name);
        if (ident)
            WriteIdent(ident);
        else
            WriteInteger(value);
        break;
    }
    case PropertyKind::Int64:
        writeName(property.name);
        encode_.tag(stream::kInt64);
        encode_.signedNumber(property.ordinal(instance));
        break;
    case PropertyKind::Float: {
        writeName(property.name);
        encode_.tag(stream::kFloat);
        encode_.floatNumber(property.real(instance));
        break;
    }
    case PropertyKind::Boolean:
        writeName(property.name);
        WriteBoolean(property.ordinal(instance) != 0);
        break;
    case PropertyKind::Enumeration: {
        const std::int64_t value = property.ordinal(instance);
        writeName(property.name);
        // Guards the index: with three names, 0 to 2 go out as identifiers, while 3 or -1 goes out
        // as a plain integer.
        if (value >= 0 && value < std::int64_t(property.type->names.size()))
            WriteIdent(property.type->names[std::size_t(value)]);
        else
            WriteInteger(value);
        break;
    }
    case PropertyKind::Set: {
        const std::int64_t bits = property.ordinal(instance);
        std::vector<const char*> members;
        // Bit i stands for names[i], so with three names the bits 5 (binary 101) give the first
        // and the third. The limit of 64 keeps the shift within the width of the integer.
        for (std::size_t i = 0; i < property.type->names.size() && i < 64; ++i)
            if (bits & (std::int64_t{1} << i))
                members.push_back(property.type->names[i]);
        writeName(property.name);
        encode_.tag(stream::kSet);
        encode_.unsignedNumber(members.size());
        for (const char* member : members)
            encode_.text(member);
        break;
    }
    case PropertyKind::Char:
        writeName(property.name);
        WriteString(QString(QChar(char16_t(property.ordinal(instance)))));
        break;
    case PropertyKind::String:
        writeName(property.name);
        WriteString(property.text(instance));
        break;
    case PropertyKind::Object:
        writeObjectProperty(instance, property);
        break;
    case PropertyKind::Component: {
        const TComponent* component = property.component(instance);
        // Null gets this far only when the default test is off; holdsDefault drops it otherwise.
        if (!component) {
            writeName(property.name);
            encode_.tag(stream::kNil);
            break;
        }
        // Resolved before the name goes out: once a name is written a value must follow, and a
        // component that cannot be named has none.
        const QByteArray reference = referenceTo(*component);
        if (reference.isEmpty())
            break;
        writeName(property.name);
        WriteIdent(reference);
        break;
    }
    case PropertyKind::Event: {
        const TMethod handler = property.event(instance);
        writeName(property.name);
        if (handler)
            WriteIdent(methodName(handler));
        else
            encode_.tag(stream::kNil);
        break;
    }
    }
    flushIfFull();
}

// Nested objects are flattened into dotted names, so Height inside Font goes out as Font.Height.
// Deeper objects lengthen the path, and the caller's prefix is put back afterwards.
void TWriter::writeObjectProperty(const TPersistent& instance, const Property& property) {
    const TPersistent* value = property.object(instance);
    if (!value) {
        writeName(property.name);
        encode_.tag(stream::kNil);
        return;
    }
    const QByteArray outer = prefix_;
    prefix_ = outer + property.name + '.';
    writeProperties(*value);
    prefix_ = outer;
    if (const auto* collection = dynamic_cast<const TCollection*>(value)) {
        writeName(property.name);
        encode_.tag(stream::kCollection);
        for (const auto& item : collection->items) {
            encode_.tag(stream::kItem);
            // Each item is a name scope of its own, so its properties carry no path from outside
            // the collection.
            prefix_.clear();
            writeProperties(*item);
            prefix_ = outer;
            encode_.tag(stream::kEnd);
        }
        encode_.tag(stream::kEnd);
    }
}

// Strings, floats, 64-bit integers, components and events have a fixed default: empty, zero or
// null. The remaining value kinds need a declared one and are written every time without it. An
// object is not skipped as a whole, since its inner properties are tested one by one.
bool TWriter::holdsDefault(const TPersistent& instance, const Property& property) const {
    switch (property.kind) {
    case PropertyKind::String:
        return property.text(instance).isEmpty();
    case PropertyKind::Float:
        return property.real(instance) == 0.0;
    case PropertyKind::Int64:
        return property.ordinal(instance) == 0;
    case PropertyKind::Component:
        return property.component(instance) == nullptr;
    case PropertyKind::Event:
        return !property.event(instance);
    case PropertyKind::Object:
        return false;
    default:
        return property.defaultValue && property.ordinal(instance) == *property.defaultValue;
    }
}

void TWriter::writeName(const QByteArray& name) {
    encode_.tag(stream::kProperty);
    encode_.text(bytes(prefix_ + name));
}

void TWriter::DefineProperty(const char* name, const std::function<void(TWriter&)>& write,
                             bool hasData) {
    if (!hasData)
        return;
    writeName(name);
    write(*this);
    flushIfFull();
}

void TWriter::DefineBinaryProperty(const char* name, const std::function<QByteArray()>& data,
                                   bool hasData) {
    if (!hasData)
        return;
    writeName(name);
    WriteBinary(data());
    flushIfFull();
}

void TWriter::WriteInteger(std::int64_t value) {
    encode_.tag(stream::kInteger);
    encode_.signedNumber(value);
}

void TWriter::WriteBoolean(bool value) {
    encode_.tag(value ? stream::kTrue : stream::kFalse);
}

void TWriter::WriteString(const QString& value) {
    encode_.tag(stream::kString);
    encode_.text(utf8(value));
}

void TWriter::WriteIdent(const QByteArray& ident) {
    encode_.tag(stream::kIdent);
    encode_.text(bytes(ident));
}

void TWriter::WriteListBegin() {
    encode_.tag(stream::kList);
}

void TWriter::WriteListEnd() {
    encode_.tag(stream::kEnd);
}

void TWriter::WriteBinary(const QByteArray& data) {
    encode_.tag(stream::kBinary);
    encode_.text(bytes(data));
}

// Root itself is Owner, a component root owns goes by its bare name, and one deeper down gets its
// path by recursion, such as Frame1.Edit1. A named owner outside the tree contributes just its own
// name. The check against root must precede the one for an unnamed owner, or components of an
// unnamed window would come out as Edit1.Owner.
QByteArray TWriter::referenceTo(const TComponent& component) const {
    const QByteArray name = component.Name().toUtf8();
    if (name.isEmpty())
        return {};
    if (&component == root_)
        return "Owner";
    const TComponent* owner = component.Owner();
    if (owner == root_)
        return name;
    if (!owner || owner->Name().isEmpty())
        return name + ".Owner";
    if (ownedThrough(owner, root_)) {
        const QByteArray outer = referenceTo(*owner);
        return outer.isEmpty() ? QByteArray() : outer + '.' + name;
    }
    return owner->Name().toUtf8() + '.' + name;
}

QByteArray TWriter::methodName(const TMethod& handler) const {
    // Only the window's own published methods have names the stream can give.
    if (!root_ || handler.receiver != &root_->object())
        return {};
    const QMetaObject* meta = handler.receiver->metaObject();
    // The lookup needs a full signature, so OnClick is sought as OnClick() and a method that
    // requires parameters is not found. A signal fails the slot test below and gives an empty
    // name.
    const int index = meta->indexOfMethod(handler.method + "()");
    const bool slot = index >= 0 && meta->method(index).methodType() == QMetaMethod::Slot;
    return slot ? handler.method : QByteArray();
}

// Runs after whole properties, so a single large value can take the buffer past bufferSize_.
void TWriter::flushIfFull() {
    if (buffer_.size() >= bufferSize_)
        flush();
}

void TWriter::flush() {
    destination_.append(buffer_);
    buffer_.clear();
}

} // namespace rangeconv

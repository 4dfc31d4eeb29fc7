#pragma once

#include "platform/components/persistent.h"
#include "platform/components/stream_format.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>

namespace rangeconv {

class TComponent;

/// Writes a component and everything it owns in the byte form of stream_format.h: its
/// published properties and extra data, then its children, as the toolkit streams a window.
class TWriter {
  public:
    /// Appends to destination through a write buffer of bufferSize bytes.
    explicit TWriter(std::string& destination, std::size_t bufferSize = 4096);
    virtual ~TWriter();
    TWriter(const TWriter&) = delete;
    TWriter& operator=(const TWriter&) = delete;

    /// Writes root as the stream's one object; names are looked up from root too. There
    /// are no inherited windows here, so ancestor must be null.
    void WriteDescendent(const TComponent& root, const TComponent* ancestor);

    /// From now on, for the rest of the process, no property is left out for holding its
    /// default value. There is no way back.
    static void DisableDefaultValueTest();
    static bool DefaultValueTestDisabled();

    /// Extra data of DefineProperties: write gives exactly one value (WriteInteger ...).
    void DefineProperty(const char* name, const std::function<void(TWriter&)>& write, bool hasData);
    /// An opaque block of bytes (an icon, a glyph bitmap).
    virtual void DefineBinaryProperty(const char* name, const std::function<QByteArray()>& data,
                                      bool hasData);

    void WriteInteger(std::int64_t value);
    void WriteBoolean(bool value);
    void WriteString(const QString& value);
    void WriteIdent(const QByteArray& ident);
    void WriteListBegin();
    void WriteListEnd();
    void WriteBinary(const QByteArray& bytes);

  private:
    void writeComponent(const TComponent& component);
    void writeProperties(const TPersistent& instance);
    void writeProperty(const TPersistent& instance, const Property& property);
    void writeObjectProperty(const TPersistent& instance, const Property& property);
    void writeName(const QByteArray& name);
    bool holdsDefault(const TPersistent& instance, const Property& property) const;
    /// How the stream names component; empty when it cannot be named.
    QByteArray referenceTo(const TComponent& component) const;
    QByteArray methodName(const TMethod& handler) const;
    void flushIfFull();
    void flush();

    std::string& destination_;
    std::string buffer_;
    std::size_t bufferSize_;
    stream::Encoder encode_;
    QByteArray prefix_;
    /// The window: the stream's root, and where names are looked up from.
    const TComponent* root_ = nullptr;
};

} // namespace rangeconv

#pragma once

#include "core/ZNTOutput.h"

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>

// Creates a new output object of a kind, with no settings yet, the way the
// service does for every configured output when it loads.
//
// Each output kind registers its class once at program start:
//     OutputFactory::instance().Register(OutputTypeWeb,
//         [] { return std::make_unique<clsZNTWebOutput>(); });
// Tests build their own factory (or use ScopedOutputKind) with fakes.
class OutputFactory {
public:
    using Creator = std::function<std::unique_ptr<ZNTOutput>()>;

    // The program-wide factory.
    static OutputFactory& instance();

    // Registers (or replaces) the creator of a kind.
    void Register(qint32 outputType, Creator creator);
    void Unregister(qint32 outputType);
    bool IsRegistered(qint32 outputType) const;
    // The registered creator of a kind; empty when none.
    Creator CreatorOf(qint32 outputType) const;

    // A new output of the kind; nullptr when no class is registered for it.
    std::unique_ptr<ZNTOutput> Create(qint32 outputType) const;

private:
    std::map<qint32, Creator> m_creators;
};

// Registers a creator in a factory for the guard's lifetime (tests), then
// puts back what was registered before.
class ScopedOutputKind {
public:
    ScopedOutputKind(OutputFactory& factory, qint32 outputType, OutputFactory::Creator creator);
    ~ScopedOutputKind();
    ScopedOutputKind(const ScopedOutputKind&) = delete;
    ScopedOutputKind& operator=(const ScopedOutputKind&) = delete;

private:
    OutputFactory& m_factory;
    qint32 m_outputType;
    OutputFactory::Creator m_previous;
};

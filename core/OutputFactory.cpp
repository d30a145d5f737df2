/*
 * Keeps a map from an output's kind code to the function that makes a new object of that kind; the
 * scoped guard swaps one entry and puts the old one back through the same Register call.
 */
#include "core/OutputFactory.h"

#include <utility>

OutputFactory& OutputFactory::instance() {
    static OutputFactory factory;
    return factory;
}

void OutputFactory::Register(qint32 outputType, Creator creator) {
    // An empty creator removes the entry, so the map holds none and Create can call whatever it
    // finds. The guard relies on this to restore a kind that had no creator.
    if (creator)
        m_creators[outputType] = std::move(creator);
    else
        m_creators.erase(outputType);
}

void OutputFactory::Unregister(qint32 outputType) {
    m_creators.erase(outputType);
}

bool OutputFactory::IsRegistered(qint32 outputType) const {
    return m_creators.count(outputType) > 0;
}

OutputFactory::Creator OutputFactory::CreatorOf(qint32 outputType) const {
    const auto found = m_creators.find(outputType);
    return found == m_creators.end() ? Creator() : found->second;
}

std::unique_ptr<ZNTOutput> OutputFactory::Create(qint32 outputType) const {
    const auto found = m_creators.find(outputType);
    return found == m_creators.end() ? nullptr : found->second();
}

// The old creator is read in the initialiser list, before the body replaces it. The factory is
// held by reference and must outlive the guard.
ScopedOutputKind::ScopedOutputKind(OutputFactory& factory, qint32 outputType,
                                   OutputFactory::Creator creator)
    : m_factory(factory), m_outputType(outputType), m_previous(factory.CreatorOf(outputType)) {
    factory.Register(outputType, std::move(creator));
}

ScopedOutputKind::~ScopedOutputKind() {
    m_factory.Register(m_outputType, std::move(m_previous));
}

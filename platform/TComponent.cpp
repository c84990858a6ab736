#include "TComponent.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : m_owner(AOwner) {
    if (m_owner) {
        m_owner->m_components.push_back(this);
    }
}

TComponent::~TComponent() {
    DestroyComponents();
    if (m_owner) {
        // Owners free from the back, so this search ends at once in the common case.
        auto& siblings = m_owner->m_components;
        const auto it = std::find(siblings.rbegin(), siblings.rend(), this);
        if (it != siblings.rend()) {
            siblings.erase(std::next(it).base());
        }
    }
}

void TComponent::DestroyComponents() {
    while (!m_components.empty()) {
        delete m_components.back();
    }
}

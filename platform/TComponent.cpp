/*
 * Ties each component to its owner: construction adds it to the owner's list, destruction takes it
 * off, and an owner frees what it still holds from the back.
 */
#include "TComponent.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : m_owner(AOwner) {
    if (m_owner) {
        m_owner->Ensure().components.push_back(this);
    }
}

TComponent::~TComponent() {
    DestroyComponents();
    if (m_owner && m_owner->m_extra) {
        // Owners free from the back, so this search ends at once in the common case.
        auto& siblings = m_owner->m_extra->components;
        const auto it = std::find(siblings.rbegin(), siblings.rend(), this);
        if (it != siblings.rend()) {
            // A reverse iterator's base() lies one past its element, hence the step before
            // erasing.
            siblings.erase(std::next(it).base());
        }
    }
}

TComponent::Extra& TComponent::Ensure() {
    if (!m_extra) {
        m_extra = std::make_unique<Extra>();
    }
    return *m_extra;
}

const std::string& TComponent::Name() const {
    static const std::string none;
    return m_extra ? m_extra->name : none;
}

void TComponent::SetName(const std::string& name) {
    Ensure().name = name;
}

void TComponent::Free(TComponent* component) {
    if (component) {
        // Called before delete because overrides in derived classes can no longer run once the
        // base destructor has begun.
        component->BeforeDestruction();
        delete component;
    }
}

void TComponent::BeforeDestruction() {
    DestroyComponents();
}

void TComponent::DestroyComponents() {
    // Ends because each freed component's destructor takes it off this list.
    while (m_extra && !m_extra->components.empty()) {
        Free(m_extra->components.back());
    }
}

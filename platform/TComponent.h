#pragma once

#include <functional>
#include <string>
#include <vector>

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// Every event handler receives the component that fired the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// The one ownership rule: a component is freed by its owner, in reverse order of creation, when the
// owner is freed. Nothing else deletes components.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return m_owner; }
    const std::string& Name() const { return m_name; }
    virtual void SetName(const std::string& name) { m_name = name; }

    int ComponentCount() const { return static_cast<int>(m_components.size()); }
    TComponent* Components(int index) const { return m_components[static_cast<size_t>(index)]; }

protected:
    // Frees the owned components now; a derived destructor calls it when they must go before its own
    // resources do.
    void DestroyComponents();

private:
    TComponent* m_owner = nullptr;
    std::string m_name;
    std::vector<TComponent*> m_components;
};

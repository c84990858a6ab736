#pragma once

#include <functional>
#include <memory>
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

    const std::string& Name() const;
    virtual void SetName(const std::string& name);

protected:
    // Frees the owned components now; a derived destructor calls it when they must go before its own
    // resources do.
    void DestroyComponents();

private:
    // Most components are plotted items, a million of them in a long course: they have no name and
    // own nothing, so the name and the owned list are kept apart, only where there is one.
    struct Extra {
        std::string name;
        std::vector<TComponent*> components;
    };
    Extra& Ensure();

    TComponent* m_owner = nullptr;
    std::unique_ptr<Extra> m_extra;
};

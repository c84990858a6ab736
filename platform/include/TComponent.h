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

// Whether setting a property from code fires its change event. It does unless the caller says No: a
// replay that shows an input on a control has already run the operation the event would run.
enum class TNotify : bool { No, Yes };

// The one ownership rule: a component is freed by its owner, in reverse order of creation, when the
// owner is freed. Nothing else deletes components; a component without an owner is freed with Free.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    // Frees a component: BeforeDestruction runs while the object is still whole, then the destructors.
    static void Free(TComponent* component);

    // The component that frees this one; none for a component freed with Free.
    TComponent* Owner() const { return m_owner; }
    const std::string& Name() const;
    virtual void SetName(const std::string& name);

protected:
    // Teardown that needs the whole object: it runs once, before any destructor. This one frees the
    // owned components; an override does its own part and calls it.
    virtual void BeforeDestruction();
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

#pragma once

#include <QtGlobal>

namespace tessarune {

// The one instance of T that the application root made, behind T's `shared()` accessor. It is there
// while a Registration made by the root lives; asking for it at any other time is a programming
// error and stops the program with the type's name, instead of quietly making a second instance.
// Main thread only.
template <class T>
class RootInstance {
public:
    RootInstance() = delete;

    static T& get(const char* typeName) {
        if (!s_instance) {
            qFatal("%s::shared() was asked for before the application root made one or after it went", typeName);
        }
        return *s_instance;
    }
    static bool isSet() { return s_instance != nullptr; }

    // Publishes `instance` for its own lifetime; the root keeps it beside the object it names.
    class Registration {
    public:
        explicit Registration(T& instance)
            : m_instance(&instance) {
            Q_ASSERT_X(!s_instance, "RootInstance", "a second instance was registered");
            s_instance = m_instance;
        }
        ~Registration() {
            if (s_instance == m_instance) {
                s_instance = nullptr;
            }
        }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        T* m_instance;
    };

private:
    static inline T* s_instance = nullptr;
};

} // namespace tessarune

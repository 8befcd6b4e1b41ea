// Class-wide helpers for scene objects, texts, lists, colours and random choices. They keep no
// state; random draws come from the engine's random source.
#pragma once

#include "platform/device/Random.h"
#include "platform/math/Vec.h"
#include "platform/scene/Engine.h"

#include <string>
#include <utility>
#include <vector>

class VLab {
public:
    // trans itself and everything below it, on or off, depth first, parents before children.
    static quill::SceneObject* findChildObj(quill::SceneObject* trans, const std::string& name);
    // Splits at a one-character separator; leading spaces of each piece are dropped, a
    // separator at the very end adds no empty piece. The empty text logs an error.
    static std::vector<std::string> parseString(const std::string& sourceText, const std::string& separator);
    static void destroyAllChild(quill::SceneObject* trans, quill::SceneObject* exceptObj = nullptr);
    template <class T> static void mixList(std::vector<T>& list);
    static std::string timeString(float time, int kol);
    static quill::SceneObject* spawnObj(
        const quill::SceneObject* obj, quill::SceneObject* parent, quill::Vec3 pos, quill::Vec3 scale, bool isLocal);
    static quill::SceneObject* spawnObj(const quill::SceneObject* obj, quill::SceneObject* parent);
    template <class T> static T randomElement(const std::vector<T>& list); // the type's empty value for an empty list
    static std::string StringFloat(const std::string& source); // 'abc12.5kg' -> '12.5'
    static quill::Color Alpha(quill::Color col, float alpha);
    static float AngleForTwoPoint(quill::Vec2 a, quill::Vec2 b, float dopAngle); // degrees, from b to a
    static float AngleForTwoPoint(quill::Vec3 a, quill::Vec3 b, float dopAngle);
    static bool Rbool(float v);
    static int FirstSubling(const std::vector<quill::SceneObject*>& list); // std::invalid_argument when empty
};

template <class T> void VLab::mixList(std::vector<T>& list)
{
    const int count = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i) {
        int j = quill::Random::Range(0, count); // over the whole list, not only the rest
        std::swap(list[i], list[j]);
    }
}

template <class T> T VLab::randomElement(const std::vector<T>& list)
{
    if (list.empty()) return T {};
    return list[quill::Random::Range(0, static_cast<int>(list.size()))];
}

/*
 * Writes the running game as one JSON object and finds nodes, and their place on screen, for
 * script commands. dumpState collects the engine's state section by section into a single
 * JsonWriter, with helpers for the nested parts, and writeNode recurses through the scene. The
 * layer list and findByName both walk the tree with forEachInDrawOrder, so they agree on what is
 * drawn later, whereas the node tree lists children in their stored order.
 */
#include "engine/automation/Dump.h"

#include <functional>

#include "engine/assets/TextureCache.h"
#include "engine/automation/Registry.h"
#include "engine/core/Engine.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Renderer.h"
#include "engine/settings/SettingsStore.h"

namespace engine {
namespace {

// Calls visit(node, visibleOnScreen) in the order the renderer draws: children with a
// negative z first, then the node's own picture, then the other children.
void forEachInDrawOrder(Node& node, bool ancestorsVisible,
                        const std::function<void(Node&, bool)>& visit) {
    // Hidden branches are still walked, with the flag false all the way down, so visitors can list
    // or find hidden nodes too.
    bool visible = ancestorsVisible && node.isVisible();
    const auto& children = node.children();
    // One index serves both loops, which relies on children() being sorted by z. With children at
    // z -2, -1, 0 and 3 the first loop stops at index 2, the node itself is visited, and the
    // second loop goes on from there.
    size_t i = 0;
    for (; i < children.size() && children[i]->localZOrder() < 0; ++i) {
        forEachInDrawOrder(*children[i], visible, visit);
    }
    visit(node, visible);
    for (; i < children.size(); ++i) forEachInDrawOrder(*children[i], visible, visit);
}

// The order is x, y, width, height, for both "box" and "screen".
void writeRect(JsonWriter& json, const Rect& r) {
    json.beginArray()
        .value(r.origin.x)
        .value(r.origin.y)
        .value(r.size.width)
        .value(r.size.height)
        .endArray();
}

void writeSize(JsonWriter& json, Size s) {
    json.beginArray().value(s.width).value(s.height).endArray();
}

void writeMembers(JsonWriter& json, const MemberList& members) {
    json.beginObject();
    for (const Member& m : members) {
        json.key(m.name);
        // The generic lambda picks the value() overload for whichever type the variant holds, so a
        // type added to Member needs a matching overload in JsonWriter.
        std::visit([&](auto v) { json.value(v); }, m.value);
    }
    json.endObject();
}

// Null covers both no running transition and a Direct one. Of the others, everything that is not
// Fade is written as "slide", so a further kind would need its own name here.
void writeTransition(JsonWriter& json) {
    const Director& director = engine().director();
    if (!director.isTransitionRunning() || director.transition().kind == TransitionKind::Direct) {
        json.null();
        return;
    }
    json.beginObject()
        .key("kind")
        .value(director.transition().kind == TransitionKind::Fade ? "fade" : "slide")
        .key("duration")
        .value(director.transition().duration)
        .key("elapsed")
        .value(director.transitionElapsed())
        .endObject();
}

// What the last drawn frame cost, as the renderer counted it (zeros before the first), and the
// pictures and pages held now.
void writeRendererFigures(JsonWriter& json) {
    // Without a renderer the default figures are written, so the keys are present in every dump.
    FrameStats stats;
    if (const Renderer* renderer = engine().renderer()) stats = renderer->stats();
    json.beginObject()
        .key("drawCalls")
        .value(stats.drawCalls)
        .key("texturesBound")
        .value(stats.texturesBound)
        .key("quads")
        .value(stats.quads)
        .key("pixelsShaded")
        .value(stats.pixelsShaded)
        .key("textureBytes")
        .value(static_cast<uint64_t>(textures().residentBytes()))
        .endObject();
}

// Without a settings store this is an empty object, not null.
void writeSettings(JsonWriter& json) {
    json.beginObject();
    if (const SettingsStore* store = engine().settings()) {
        for (const auto& [key, value] : store->all()) json.key(key).value(value);
    }
    json.endObject();
}

// Lists only layers that give a non-empty gameClassName(). Returning early from the visitor skips
// that one node, not its children, so game layers nested under other nodes are found. The
// visibility flag is ignored, so hidden layers are listed as well, and without a scene the array
// is empty.
void writeLayers(JsonWriter& json, Scene* scene) {
    json.beginArray();
    if (scene) {
        forEachInDrawOrder(*scene, true, [&](Node& node, bool) {
            const auto* layer = dynamic_cast<const Layer*>(&node);
            if (!layer) return;
            std::string className = layer->gameClassName();
            if (className.empty()) return;
            MemberList members;
            layer->describeMembers(members);
            json.beginObject().key("class").value(className).key("members");
            writeMembers(json, members);
            json.endObject();
        });
    }
    json.endArray();
}

// The caller has already written the key, so both branches must write one value. Null stands for a
// node that is no Sprite and for a Sprite without a file name.
void writeTexture(JsonWriter& json, const Node& node) {
    const auto* sprite = dynamic_cast<const Sprite*>(&node);
    if (sprite && !sprite->textureFile().empty()) {
        json.value(sprite->textureFile());
    } else {
        json.null();
    }
}

// A Label with no text gives "" and a node that is no Label gives null, so a reader can tell them
// apart.
void writeText(JsonWriter& json, const Node& node) {
    if (const auto* label = dynamic_cast<const Label*>(&node)) {
        json.value(label->text());
    } else {
        json.null();
    }
}

bool isFlippedX(const Node& node) {
    const auto* sprite = dynamic_cast<const Sprite*>(&node);
    return sprite && sprite->isFlippedX();
}

}  // namespace

// Recurses through the children, so the nesting of the JSON mirrors the tree. "visible" is the
// node's own flag: a node under a hidden parent can still say true. "box" is what boundingBox()
// returns, while "screen" is in window pixels and is what script points aim at.
void writeNode(JsonWriter& json, const Node& node) {
    json.beginObject();
    json.key("name").value(node.name());
    json.key("class").value(node.nodeClass());
    json.key("texture");
    writeTexture(json, node);
    json.key("x").value(node.position().x).key("y").value(node.position().y);
    json.key("ax").value(node.anchorPoint().x).key("ay").value(node.anchorPoint().y);
    json.key("sx").value(node.scaleX()).key("sy").value(node.scaleY());
    json.key("rot").value(node.rotation());
    json.key("opacity").value(static_cast<int>(node.opacity()));
    json.key("visible").value(node.isVisible());
    json.key("tag").value(node.tag());
    json.key("z").value(node.localZOrder());
    json.key("flipX").value(isFlippedX(node));
    json.key("w").value(node.contentSize().width).key("h").value(node.contentSize().height);
    json.key("box");
    writeRect(json, node.boundingBox());
    json.key("screen");
    writeRect(json, screenBox(node));
    json.key("actions").value(node.numberOfRunningActions());
    json.key("text");
    writeText(json, node);
    json.key("children").beginArray();
    for (const auto& child : node.children()) writeNode(json, *child);
    json.endArray();
    json.endObject();
}

// Each key() must be followed by exactly one value, since JsonWriter places its commas by that.
// Without a running scene "layers" is an empty array and "root" is null, and the other sections
// are written as usual.
std::string dumpState() {
    Engine& e = engine();
    const Director& director = e.director();
    Scene* scene = director.runningScene();
    JsonWriter json;
    json.beginObject();
    json.key("time").value(e.time());
    json.key("frame").value(e.frame());
    json.key("window");
    writeSize(json, director.winSizeInPixels());
    json.key("design");
    writeSize(json, director.winSize());
    json.key("input").value(e.dispatcher().isEnabled());
    json.key("transition");
    writeTransition(json);
    json.key("renderer");
    writeRendererFigures(json);
    json.key("globals");
    writeMembers(json, automationGlobals());
    json.key("settings");
    writeSettings(json);
    json.key("layers");
    writeLayers(json, scene);
    json.key("root");
    if (scene) {
        writeNode(json, *scene);
    } else {
        json.null();
    }
    json.endObject();
    return json.str();
}

// Each match overwrites the one before, so both pointers end on the match drawn last. Of two
// visible siblings with the name at z 1 and z 2, the one at z 2 is returned. A hidden match counts
// only when no visible one exists, even if it is drawn later.
Node* findByName(const std::string& name) {
    Scene* scene = engine().director().runningScene();
    if (!scene) return nullptr;
    Node* topVisible = nullptr;
    Node* topHidden = nullptr;
    forEachInDrawOrder(*scene, true, [&](Node& node, bool visible) {
        if (node.name() != name) return;
        (visible ? topVisible : topHidden) = &node;
    });
    return topVisible ? topVisible : topHidden;
}

// The world y axis points up and the window's points down, so the top edge comes from maxY and the
// bottom edge from minY. At one pixel per unit in a window 1024 high, a box from y 100 to 300 gets
// top 724 and height 200. A rotated node still gives an upright rectangle.
Rect screenBox(const Node& node) {
    Size content = node.contentSize();
    Rect world = node.nodeToWorldTransform().applyToRect(Rect(0, 0, content.width, content.height));
    const Director& director = engine().director();
    Vec2 topLeft = director.convertToUI({world.minX(), world.maxY()});
    Vec2 bottomRight = director.convertToUI({world.maxX(), world.minY()});
    return Rect(topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
}

}  // namespace engine

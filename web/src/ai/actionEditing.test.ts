import { describe, expect, it } from "vitest";
import { emptyActionDraft, insertAtCaret, saveActionDraft, saveOverride } from "./actionEditing";
import { listAiActions } from "./actions";

describe("saving the action form", () => {
  const draft = { ...emptyActionDraft(), label: " Tighten ", userPromptTemplate: "Tighten:\n\n{{selection}}" };

  it("gives a new action a time-based id and keeps what the preference needs", () => {
    const saved = saveActionDraft(
      [],
      { ...draft, surfaces: ["slash", "toolbar"], requiresSelection: true },
      1_700_000_000_000,
    );
    expect(saved?.id).toBe(`custom:${(1_700_000_000_000).toString(36)}`);
    // The slash menu is no place for an action that needs a selection; no temperature is kept when none is given.
    expect(saved?.actions).toEqual([
      {
        id: saved?.id,
        label: "Tighten",
        systemPrompt: "",
        userPromptTemplate: "Tighten:\n\n{{selection}}",
        surfaces: ["toolbar"],
        requiresSelection: true,
      },
    ]);
    expect(listAiActions("toolbar", { customActions: saved!.actions }).map((a) => a.id)).toContain(saved?.id);
  });

  it("replaces the edited action in place and refuses a blank name or template", () => {
    const others = [
      { id: "custom:a", label: "A", userPromptTemplate: "x" },
      { id: "custom:b", label: "B", userPromptTemplate: "y" },
    ];
    const saved = saveActionDraft(others, {
      ...draft,
      id: "custom:a",
      requiresSelection: false,
      surfaces: ["slash"],
      temperature: 0.7,
    });
    expect(saved?.actions.map((a) => (a as { id: string }).id)).toEqual(["custom:a", "custom:b"]);
    expect(saved?.actions[0]).toMatchObject({
      label: "Tighten",
      surfaces: ["slash"],
      requiresSelection: false,
      temperature: 0.7,
    });
    expect(saveActionDraft(others, { ...draft, label: "  " })).toBeNull();
    expect(saveActionDraft(others, { ...draft, userPromptTemplate: "\n" })).toBeNull();
  });
});

describe("overriding a built-in action", () => {
  it("keeps the non-empty trimmed fields, and nothing left removes the override", () => {
    const one = saveOverride({ expand: { temperature: 1 } }, "polish", {
      systemPrompt: "  Be brief. ",
      userPromptTemplate: "",
      temperature: 0,
    });
    expect(one).toEqual({ expand: { temperature: 1 }, polish: { systemPrompt: "Be brief.", temperature: 0 } });
    expect(saveOverride(one, "polish", { systemPrompt: " ", userPromptTemplate: "", temperature: null })).toEqual({
      expand: { temperature: 1 },
    });
  });
});

it("a placeholder goes over the selected range of the template, the range kept within the text", () => {
  expect(insertAtCaret("Polish: X", "{{selection}}", 8, 9)).toEqual({ text: "Polish: {{selection}}", caret: 21 });
  expect(insertAtCaret("ab", "{{title}}", 5, 9)).toEqual({ text: "ab{{title}}", caret: 11 });
});

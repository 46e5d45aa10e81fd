#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/classes/collection.h"
#include "platform/classes/filer.h"
#include "platform/classes/layout_resources.h"
#include "platform/classes/layout_text.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strings.h"

namespace {

enum TTestAlign { alNone, alTop, alClient };
enum TTestAnchor { akLeft = 1, akTop = 2, akRight = 4 };
enum TTestFontStyle { fsBold = 1, fsItalic = 2 };

const TEnumInfo kAlignNames = TEnumInfo::Sequential({"alNone", "alTop", "alClient"});
const TEnumInfo kAnchorNames{{"akLeft", akLeft}, {"akTop", akTop}, {"akRight", akRight}};
const TEnumInfo kFontStyleNames = TEnumInfo::Flags({"fsBold", "fsItalic"});

std::vector<AnsiString> loadedLog;  // "<name>" per Loaded call, in order

class TTestFont : public TPersistent {
 public:
  AnsiString Name = "MS Sans Serif";
  Integer Size = 8;
  Integer Style = 0;
};

class TTestColumn : public TCollectionItem {
 public:
  explicit TTestColumn(TCollection* collection) : TCollectionItem(collection) {}
  AnsiString Caption;
  Integer Width = 64;
};

class TTestControl : public TComponent {
 public:
  explicit TTestControl(TComponent* owner) : TComponent(owner) {}
  ~TTestControl() override {
    // Children go first, while this object can still be their parent.
    DestroyComponents();
    for (TTestControl* child : children_) child->parent_ = nullptr;
    if (parent_ != nullptr) std::erase(parent_->children_, this);
  }

  Integer Left = 0, Top = 0, Width = 0;
  AnsiString Caption;
  WideString Hint;
  bool Visible = true;
  double Ratio = 0;
  char Key = 0;
  TTestAlign Align = alNone;
  Integer Anchors = akLeft | akTop;
  TTestFont Font;
  TTestControl* Buddy = nullptr;
  TStringList Items;
  TCollection Columns{ItemClassOf<TTestColumn>()};
  std::function<void(TObject*)> OnClick;
  std::vector<Integer> Extra;  // custom data
  AnsiString Blob;             // custom binary data

  // What Loaded saw: csReading already cleared, Buddy already fixed up.
  bool sawReading = false;
  TTestControl* buddyAtLoaded = nullptr;

  TTestControl* GetBuddy() const { return Buddy; }
  void SetBuddy(TTestControl* value) { Buddy = value; }
  TTestControl* Parent() const { return parent_; }

  void SetParentComponent(TComponent* value) override {
    auto* parent = dynamic_cast<TTestControl*>(value);
    if (parent_ != nullptr) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_ != nullptr) parent_->children_.push_back(this);
  }
  TComponent* GetParentComponent() override { return parent_; }
  bool HasParent() override { return parent_ != nullptr; }
  void GetChildren(const TGetChildProc& proc, TComponent*) override {
    for (TTestControl* child : children_) proc(child);
  }
  void Loaded() override {
    sawReading = (ComponentState() & csReading) != 0;
    buddyAtLoaded = Buddy;
    loadedLog.push_back(GetName());
    TComponent::Loaded();
  }

  void DefineProperties(TFiler& filer) override {
    TComponent::DefineProperties(filer);
    auto* ancestor = dynamic_cast<TTestControl*>(filer.GetAncestor());
    filer.DefineProperty(
        "Extra",
        [this](TReader& reader) {
          Extra.clear();
          reader.ReadListBegin();
          while (!reader.EndOfList()) Extra.push_back(static_cast<Integer>(reader.ReadInteger()));
          reader.ReadListEnd();
        },
        [this](TWriter& writer) {
          writer.WriteListBegin();
          for (Integer v : Extra) writer.WriteInteger(v);
          writer.WriteListEnd();
        },
        ancestor != nullptr ? ancestor->Extra != Extra : !Extra.empty());
    filer.DefineBinaryProperty(
        "Blob",
        [this](TStream& stream) {
          Blob.resize(static_cast<std::size_t>(stream.GetSize()));
          stream.ReadBuffer(Blob.data(), static_cast<Integer>(Blob.size()));
        },
        [this](TStream& stream) { stream.WriteBuffer(Blob.data(), static_cast<Integer>(Blob.size())); },
        ancestor != nullptr ? ancestor->Blob != Blob : !Blob.empty());
  }

 private:
  TTestControl* parent_ = nullptr;        // the control this one is nested under
  std::vector<TTestControl*> children_;   // nested controls, in order
};

class TTestForm : public TTestControl {
 public:
  using TTestControl::TTestControl;
};

class TfrmTest : public TTestForm {
 public:
  explicit TfrmTest(TComponent* owner) : TTestForm(owner) {}
  Integer clicks = 0;
  TObject* lastSender = nullptr;
  void FormClick(TObject* sender) { lastSender = sender; }
  void btnOKClick(TObject* sender) {
    ++clicks;
    lastSender = sender;
  }
  void Wrong(Integer) {}
};

class TfrmChild : public TfrmTest {
 public:
  using TfrmTest::TfrmTest;
};

// Reads its own layout when created, as composite controls do, possibly while a form
// containing it is being read.
class TTestCalc : public TTestControl {
 public:
  explicit TTestCalc(TComponent* owner) : TTestControl(owner) {
    InitInheritedComponent(this, ClassInfoOfType(typeid(TTestControl)));
  }
};

class TOtherControl : public TComponent {
 public:
  using TComponent::TComponent;
};

class TTestPart : public TTestControl {
 public:
  using TTestControl::TTestControl;
};

// Holds a part of its own ("Inner", owned by the box) that layouts nest inside it: while the
// box reads, a nested TTestPart or an inherited "Inner" is that part.
class TTestBox : public TTestControl {
 public:
  explicit TTestBox(TComponent* owner) : TTestControl(owner) {
    inner = new TTestPart(this);
    inner->SetName("Inner");
    inner->SetParentComponent(this);
  }
  TTestPart* inner;

  void ReadState(TReader& reader) override {
    const TReader::TCreateComponentEvent oldCreate = reader.OnCreateComponent;
    const TReader::TAncestorNotFoundEvent oldAncestor = reader.OnAncestorNotFound;
    reader.OnCreateComponent = [this](TReader&, const TClassInfo& cls, TComponent*& component) {
      if (&cls == ClassInfoOfType(typeid(TTestPart))) component = inner;
    };
    reader.OnAncestorNotFound = [this](TReader&, const AnsiString& name, const TClassInfo*, TComponent*& component) {
      if (SameText(name, "Inner")) component = inner;
    };
    try {
      TTestControl::ReadState(reader);
    } catch (...) {
      reader.OnCreateComponent = oldCreate;
      reader.OnAncestorNotFound = oldAncestor;
      throw;
    }
    reader.OnCreateComponent = oldCreate;
    reader.OnAncestorNotFound = oldAncestor;
  }
};

void RegisterTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClass<TTestFont>("TTestFont")
      .Field("Name", &TTestFont::Name)
      .Stored([](TTestFont* f) { return f->Name != "MS Sans Serif"; })
      .Field("Size", &TTestFont::Size, 8)
      .Set("Style", [](TTestFont* f) { return f->Style; }, [](TTestFont* f, Integer v) { f->Style = v; },
           kFontStyleNames, 0);
  RegisterClass<TTestColumn>("TTestColumn").Field("Caption", &TTestColumn::Caption).Field("Width", &TTestColumn::Width, 64);
  RegisterClass<TTestControl>("TTestControl")
      .Field("Left", &TTestControl::Left, 0)
      .Field("Top", &TTestControl::Top, 0)
      .Field("Width", &TTestControl::Width, 0)
      .Field("Caption", &TTestControl::Caption)
      .Field("Hint", &TTestControl::Hint)
      .Field("Visible", &TTestControl::Visible, true)
      .Field("Ratio", &TTestControl::Ratio)
      .Field("Key", &TTestControl::Key, 0)
      .Enum("Align", [](TTestControl* c) { return c->Align; }, [](TTestControl* c, TTestAlign v) { c->Align = v; },
            kAlignNames, alNone)
      .Set("Anchors", [](TTestControl* c) { return c->Anchors; }, [](TTestControl* c, Integer v) { c->Anchors = v; },
           kAnchorNames, akLeft | akTop)
      .Object("Font", [](TTestControl* c) { return &c->Font; })
      .Property("Buddy", &TTestControl::GetBuddy, &TTestControl::SetBuddy)
      .Strings("Items", [](TTestControl* c) { return &c->Items; })
      .Collection("Columns", [](TTestControl* c) { return &c->Columns; })
      .Event("OnClick", &TTestControl::OnClick);
  RegisterClass<TTestForm>("TTestForm");
  RegisterClass<TfrmTest>("TfrmTest")
      .Method("FormClick", &TfrmTest::FormClick)
      .Method("btnOKClick", &TfrmTest::btnOKClick)
      .Method("Wrong", &TfrmTest::Wrong);
  RegisterClass<TfrmChild>("TfrmChild");
  RegisterClass<TOtherControl>("TOtherControl");
  RegisterClass<TTestCalc>("TTestCalc");
  RegisterClass<TTestPart>("TTestPart");
  RegisterClass<TTestBox>("TTestBox");
}

const AnsiString& Resource(const char* name) {
  const AnsiString* text = FindLayoutResource(name);
  if (text == nullptr) throw EResNotFound(AnsiString("missing ") + name);
  return *text;
}

TTestControl* Child(TComponent* root, const char* name) { return dynamic_cast<TTestControl*>(root->FindComponent(name)); }

std::unique_ptr<TfrmTest> LoadTestForm() {
  auto form = std::make_unique<TfrmTest>(nullptr);
  EXPECT_TRUE(InitInheritedComponent(form.get(), ClassInfoOfType(typeid(TTestForm))));
  return form;
}

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    loadedLog.clear();
  }
};

TEST_F(LayoutTest, EmbeddedLayoutIsFoundByResourceNameAsGbk) {
  ASSERT_NE(FindLayoutResource("TFRMTEST"), nullptr);
  EXPECT_EQ(FindLayoutResource("tfrmtest"), FindLayoutResource("TFRMTEST"));
  EXPECT_EQ(FindLayoutResource("TFRMNONE"), nullptr);
  EXPECT_NE(Resource("TFRMTEST").find("邮址"), AnsiString::npos);  // GBK literal
  auto root = std::make_unique<TTestForm>(nullptr);
  EXPECT_THROW(ReadComponentResource(root.get(), "TFRMNONE"), EResNotFound);
}

TEST_F(LayoutTest, ReadsEveryKindOfProperty) {
  auto form = LoadTestForm();
  EXPECT_EQ(form->GetName(), "frmTest");
  EXPECT_EQ(form->Left, 10);
  EXPECT_EQ(form->Caption, "邮址 '导出'\r\n完成");
  EXPECT_EQ(form->Hint, u"snow \u2603 man");
  EXPECT_EQ(form->Ratio, 1.5);
  EXPECT_EQ(form->Key, 'K');
  EXPECT_EQ(form->Align, alClient);
  EXPECT_EQ(form->Anchors, akLeft | akRight);
  EXPECT_EQ(form->Font.Name, "Tahoma");
  EXPECT_EQ(form->Font.Size, 9);
  EXPECT_EQ(form->Font.Style, fsBold | fsItalic);
  ASSERT_EQ(form->Items.Count(), 2);
  EXPECT_EQ(form->Items.Strings(1), "第二");
  ASSERT_EQ(form->Columns.Count(), 2);
  EXPECT_EQ(static_cast<TTestColumn*>(form->Columns.Items(0))->Caption, "Address");
  EXPECT_EQ(static_cast<TTestColumn*>(form->Columns.Items(0))->Width, 120);
  EXPECT_EQ(static_cast<TTestColumn*>(form->Columns.Items(1))->Width, 64);
  EXPECT_EQ(form->Extra, (std::vector<Integer>{1, -2, 3}));
  EXPECT_EQ(form->Blob, AnsiString("\x00\xFF\x10", 3));

  TTestControl* pnlTop = Child(form.get(), "pnlTop");
  TTestControl* btnOK = Child(form.get(), "btnOK");
  TTestControl* edtName = Child(form.get(), "edtName");
  ASSERT_TRUE(pnlTop && btnOK && edtName);
  EXPECT_EQ(btnOK->Owner(), form.get());
  EXPECT_EQ(btnOK->Parent(), pnlTop);
  EXPECT_EQ(pnlTop->Parent(), form.get());
  EXPECT_FALSE(pnlTop->Visible);
  EXPECT_EQ(edtName->Caption, "01234567890123456789012345678901234567890123456789012345678901234567");
}

TEST_F(LayoutTest, ReferencesAreFixedUpIncludingForwardOnesAndTheRoot) {
  auto form = LoadTestForm();
  EXPECT_EQ(Child(form.get(), "btnOK")->Buddy, Child(form.get(), "edtName"));  // named before it exists
  EXPECT_EQ(Child(form.get(), "edtName")->Buddy, form.get());
  EXPECT_TRUE(GetFixupReferenceNames(form.get()).empty());
}

TEST_F(LayoutTest, EventsAreBoundToTheRootsMethodsByName) {
  auto form = LoadTestForm();
  TTestControl* btnOK = Child(form.get(), "btnOK");
  ASSERT_TRUE(btnOK->OnClick);
  btnOK->OnClick(btnOK);
  EXPECT_EQ(form->clicks, 1);
  EXPECT_EQ(form->lastSender, btnOK);
  form->OnClick(form.get());
  EXPECT_EQ(form->lastSender, form.get());
}

TEST_F(LayoutTest, LoadedRunsOnceInCreationOrderAfterFixupsWithFlagsCleared) {
  auto form = LoadTestForm();
  EXPECT_EQ(loadedLog, (std::vector<AnsiString>{"frmTest", "pnlTop", "btnOK", "edtName"}));
  TTestControl* btnOK = Child(form.get(), "btnOK");
  EXPECT_FALSE(btnOK->sawReading);
  EXPECT_EQ(btnOK->buddyAtLoaded, Child(form.get(), "edtName"));
  for (TComponent* c : {static_cast<TComponent*>(form.get()), static_cast<TComponent*>(btnOK)})
    EXPECT_EQ(c->ComponentState() & (csLoading | csReading), 0);
}

TEST_F(LayoutTest, LayoutReadAndWrittenBackIsUnchanged) {
  auto form = LoadTestForm();
  EXPECT_EQ(ComponentToLayout(form.get()), Resource("TFRMTEST"));
  // The text level alone is canonical too.
  EXPECT_EQ(PrintLayout(ParseLayout(Resource("TFRMTEST"), "TFRMTEST")), Resource("TFRMTEST"));
}

TEST_F(LayoutTest, WriterLeavesOutDefaultsAndWhatEqualsTheAncestor) {
  TTestControl plain(nullptr);
  plain.SetName("plain");
  EXPECT_EQ(ComponentToLayout(&plain), "object plain: TTestControl\nend\n");
  plain.Visible = false;
  plain.Anchors = 0;
  plain.Font.Size = 8;
  EXPECT_EQ(ComponentToLayout(&plain), "object plain: TTestControl\n  Visible = False\n  Anchors = []\nend\n");

  auto ancestor = LoadTestForm();
  auto form = LoadTestForm();
  EXPECT_EQ(ComponentToLayout(form.get(), ancestor.get()), "inherited frmTest: TfrmTest\nend\n");
  form->Left = 11;
  form->Extra.push_back(4);
  Child(form.get(), "btnOK")->Buddy = nullptr;
  Child(form.get(), "edtName")->Font.Style = fsBold;
  EXPECT_EQ(ComponentToLayout(form.get(), ancestor.get()),
            "inherited frmTest: TfrmTest\n"
            "  Left = 11\n"
            "  Extra = (\n    1\n    -2\n    3\n    4)\n"
            "  inherited pnlTop: TTestControl\n"
            "    inherited btnOK: TTestControl\n"
            "      Buddy = nil\n"
            "    end\n"
            "  end\n"
            "  inherited edtName: TTestControl\n"
            "    Font.Style = [fsBold]\n"
            "  end\n"
            "end\n");
}

TEST_F(LayoutTest, InheritedLayoutsAreReadInOrderAndWrittenAgainstTheAncestor) {
  auto child = std::make_unique<TfrmChild>(nullptr);
  ASSERT_TRUE(InitInheritedComponent(child.get(), ClassInfoOfType(typeid(TTestForm))));
  EXPECT_EQ(child->GetName(), "frmChild");
  EXPECT_EQ(child->Caption, "child");
  EXPECT_EQ(child->Left, 10);  // from the ancestor's layout
  EXPECT_EQ(Child(child.get(), "btnOK")->Caption, "Go");
  EXPECT_EQ(Child(child.get(), "btnNew")->Buddy, Child(child.get(), "btnOK"));
  EXPECT_EQ(loadedLog, (std::vector<AnsiString>{"frmChild", "pnlTop", "btnOK", "edtName", "btnNew"}));

  auto ancestor = LoadTestForm();
  EXPECT_EQ(ComponentToLayout(child.get(), ancestor.get()), Resource("TFRMCHILD"));
}

TEST_F(LayoutTest, ReferencesToOtherRootsWaitUntilThatRootIsThere) {
  std::vector<TComponent*> roots;
  const Integer handle = RegisterFindGlobalComponent([&roots](const AnsiString& name) -> TComponent* {
    for (TComponent* root : roots)
      if (root->GetName() == name) return root;
    return nullptr;
  });
  auto a = std::make_unique<TTestForm>(nullptr);
  TReader(
      "object frmA: TTestForm\n"
      "  object edtA: TTestControl\n"
      "    Buddy = frmB.edtB\n"
      "  end\n"
      "end\n",
      "FRMA")
      .ReadRootComponent(a.get());
  roots.push_back(a.get());
  EXPECT_EQ(GetFixupReferenceNames(a.get()), (std::vector<AnsiString>{"frmB.edtB"}));

  auto b = std::make_unique<TTestForm>(nullptr);
  TReader(
      "object frmB: TTestForm\n"
      "  object edtB: TTestControl\n"
      "    Buddy = frmA.edtA\n"
      "  end\n"
      "end\n",
      "FRMB")
      .ReadRootComponent(b.get());
  roots.push_back(b.get());
  GlobalFixupReferences();
  EXPECT_EQ(Child(a.get(), "edtA")->Buddy, Child(b.get(), "edtB"));
  EXPECT_EQ(Child(b.get(), "edtB")->Buddy, Child(a.get(), "edtA"));
  EXPECT_TRUE(GetFixupReferenceNames(a.get()).empty());
  EXPECT_EQ(ComponentToLayout(b.get()),
            "object frmB: TTestForm\n  object edtB: TTestControl\n    Buddy = frmA.edtA\n  end\nend\n");

  // A root destroyed while its reference waits takes the reference with it.
  auto c = std::make_unique<TTestForm>(nullptr);
  TReader("object frmC: TTestForm\n  object edtC: TTestControl\n    Buddy = frmD.x\n  end\nend\n", "FRMC")
      .ReadRootComponent(c.get());
  TTestForm* freed = c.get();
  c.reset();
  EXPECT_TRUE(GetFixupReferenceNames(freed).empty());
  GlobalFixupReferences();  // must not touch the freed form
  UnregisterFindGlobalComponent(handle);
}

TEST_F(LayoutTest, AComponentReadingItsOwnLayoutInsideAFormReadKeepsBothApart) {
  auto form = std::make_unique<TTestForm>(nullptr);
  BeginGlobalLoading();  // as an inherited form's reading does
  TReader("object frmZ: TTestForm\n  object calc: TTestCalc\n    Left = 4\n  end\nend\n", "FRMZ")
      .ReadRootComponent(form.get());
  EXPECT_TRUE(std::find(loadedLog.begin(), loadedLog.end(), "frmZ") == loadedLog.end());  // waits for the group
  NotifyGlobalLoading();
  EndGlobalLoading();
  EXPECT_NE(std::find(loadedLog.begin(), loadedLog.end(), "frmZ"), loadedLog.end());
  auto* calc = dynamic_cast<TTestCalc*>(form->FindComponent("calc"));
  ASSERT_NE(calc, nullptr);
  EXPECT_EQ(calc->Left, 4);
  EXPECT_EQ(calc->Width, 50);
  TTestControl* key = Child(calc, "key1");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->Parent(), calc);
  EXPECT_EQ(key->ComponentState() & csLoading, 0);
  EXPECT_EQ(form->ComponentState() & csLoading, 0);
}

struct BadLayoutCase {
  const char* text;
  const char* message;
};

// Integers with a name table (colours) read names and numbers, and are written by name
// when the value has one.
class TNamedColour : public TComponent {
 public:
  using TComponent::TComponent;
  Integer Color = 0;
};

TEST_F(LayoutTest, NamedIntegersReadNamesOrNumbersAndWriteNamesWhenTheyHaveOne) {
  static const TEnumInfo names{{"clBlack", 0}, {"clRed", 255}, {"clWindowText", Int64{-16777208}}};
  static bool registered = false;
  if (!registered) {
    registered = true;
    auto builder = RegisterClass<TNamedColour>("TNamedColour");
    builder.Field("Color", &TNamedColour::Color, 0);
    builder.Info().Properties.back().Enum = &names;
  }
  const struct {
    const char* text;
    Integer value;
    const char* written;
  } cases[] = {
      {"clRed", 255, "clRed"},
      {"CLWINDOWTEXT", -16777208, "clWindowText"},
      {"12345", 12345, "12345"},
  };
  for (const auto& c : cases) {
    TReader reader(AnsiString("object x: TNamedColour\n  Color = ") + c.text + "\nend\n", "NAMED");
    auto x = reader.ReadRootComponent();
    auto* named = dynamic_cast<TNamedColour*>(x.get());
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->Color, c.value) << c.text;
    EXPECT_EQ(ComponentToLayout(named), AnsiString("object x: TNamedColour\n  Color = ") + c.written + "\nend\n");
  }
  TReader bad("object x: TNamedColour\n  Color = clNowhere\nend\n", "NAMED");
  EXPECT_THROW(bad.ReadRootComponent(), EReadError);
}

TEST_F(LayoutTest, BadLayoutsNameSourceLineAndPropertyAndLeaveNothingBehind) {
  const BadLayoutCase cases[] = {
      {"object frmX: TTestForm\n  Left = 1\n  Width = abc\nend\n", "TFRMX line 3: Invalid property value for frmX.Width"},
      {"object frmX: TTestForm\n  Width = 'abc'\nend\n", "TFRMX line 2: Invalid property value for frmX.Width"},
      {"object frmX: TTestForm\n  Width = 4294967296\nend\n", "TFRMX line 2: Invalid property value for frmX.Width"},
      {"object frmX: TTestForm\n  Align = alNowhere\nend\n", "TFRMX line 2: Invalid property value for frmX.Align"},
      {"object frmX: TTestForm\n  Anchors = [akLeft, akBottom]\nend\n",
       "TFRMX line 2: Invalid property value for frmX.Anchors"},
      {"object frmX: TTestForm\n  Visible = 1\nend\n", "TFRMX line 2: Invalid property value for frmX.Visible"},
      {"object frmX: TTestForm\n  Colour = 1\nend\n", "TFRMX line 2: Property frmX.Colour does not exist"},
      {"object frmX: TTestForm\n  Font.Colour = 1\nend\n", "TFRMX line 2: Property frmX.Font.Colour does not exist"},
      {"object frmX: TTestForm\n  object b: TTestControl\n    Columns = <\n      item\n        Wide = 1\n      end>\n"
       "  end\nend\n",
       "TFRMX line 5: Property b.Columns[0].Wide does not exist"},
      {"object frmX: TTestForm\n  object b: TNoSuchClass\n  end\nend\n", "TFRMX line 2: Class TNoSuchClass not found"},
      {"object frmX: TTestForm\n  object b: TTestControl\n    OnClick = btnOKClick\n  end\nend\n",
       "TFRMX line 3: Method btnOKClick of b.OnClick not found"},
      {"object frmX: TTestForm\n  object b: TTestControl\n    Buddy = c\n  end\n  object c: TOtherControl\n  end\nend\n",
       "TFRMX line 3: Invalid property value for b.Buddy"},
      {"object frmX: TTestForm\n  object b: TTestControl\n  end\n  object b: TTestControl\n  end\nend\n",
       "TFRMX line 4: A component named b already exists"},
      {"object frmX: TTestForm\n  Caption = 'abc\nend\n", "TFRMX line 2: Unterminated string"},
      {"object frmX: TTestForm\n  Caption = 'abc'\n", "TFRMX line 3: 'end' expected"},
      {"object frmX: TTestForm\n  Extra = (1 'two')\nend\n", "TFRMX line 2: Invalid property value for frmX.Extra"},
      {"object frmX: TTestForm\n  Blob = {0A0}\nend\n", "TFRMX line 2: Invalid binary value: odd number of digits"},
      {"object frmX: TTestForm\n  inherited y: TTestControl\n  end\nend\n", "TFRMX line 2: Ancestor for 'y' not found"},
  };
  for (const BadLayoutCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto root = std::make_unique<TTestForm>(nullptr);
    try {
      TReader(c.text, "TFRMX").ReadRootComponent(root.get());
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message, c.message);
    }
    EXPECT_EQ(root->ComponentCount(), 0);
    EXPECT_EQ(root->ComponentState() & (csLoading | csReading), 0);
    EXPECT_TRUE(GetFixupReferenceNames(root.get()).empty());
  }
}

TEST_F(LayoutTest, EventWithAnotherSignatureIsRefused) {
  auto form = std::make_unique<TfrmTest>(nullptr);
  try {
    TReader("object frmX: TfrmTest\n  OnClick = Wrong\nend\n", "TFRMX").ReadRootComponent(form.get());
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message, "TFRMX line 2: Method Wrong does not fit event frmX.OnClick");
  }
}

TEST_F(LayoutTest, ASecondInstanceOfAFormGetsAFreeName) {
  TComponent application(nullptr);
  const char* text = "object frmY: TTestForm\nend\n";
  auto* first = new TTestForm(&application);  // owned by application
  auto* second = new TTestForm(&application);
  auto* third = new TTestForm(&application);
  TReader(text, "FRMY").ReadRootComponent(first);
  TReader(text, "FRMY").ReadRootComponent(second);
  TReader(text, "FRMY").ReadRootComponent(third);
  EXPECT_EQ(first->GetName(), "frmY");
  EXPECT_EQ(second->GetName(), "frmY_1");
  EXPECT_EQ(third->GetName(), "frmY_2");
}

TEST_F(LayoutTest, RootIsCreatedFromItsClassWhenNoneIsGiven) {
  std::unique_ptr<TComponent> root = TReader("object frmY: TTestForm\n  Left = 3\nend\n", "FRMY").ReadRootComponent();
  auto* form = dynamic_cast<TTestForm*>(root.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Left, 3);
  EXPECT_THROW(TReader("object frmY: TNoSuchClass\nend\n", "FRMY").ReadRootComponent(), EClassNotFound);
}

TEST_F(LayoutTest, AComponentsOwnPartIsReadIntoWhereALayoutNestsIt) {
  const AnsiString text =
      "object frmP: TTestForm\n"
      "  object box: TTestBox\n"
      "    Left = 3\n"
      "    object Inner: TTestPart\n"
      "      Caption = 'read in'\n"
      "      object edt: TTestControl\n"
      "        Left = 5\n"
      "      end\n"
      "    end\n"
      "  end\n"
      "  object loose: TTestPart\n"
      "  end\n"
      "end\n";
  auto form = std::make_unique<TTestForm>(nullptr);
  TReader reader(text, "FRMP");
  reader.ReadRootComponent(form.get());
  auto* box = dynamic_cast<TTestBox*>(form->FindComponent("box"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Left, 3);
  EXPECT_EQ(box->inner->Caption, "read in");
  EXPECT_EQ(box->inner->Owner(), box);
  EXPECT_EQ(box->inner->Parent(), box);
  EXPECT_EQ(form->FindComponent("Inner"), nullptr) << "no second part made";
  EXPECT_EQ(box->inner->ComponentState() & (csLoading | csReading), 0);
  EXPECT_NE(std::find(loadedLog.begin(), loadedLog.end(), "Inner"), loadedLog.end());
  TTestControl* edt = Child(form.get(), "edt");
  ASSERT_NE(edt, nullptr);
  EXPECT_EQ(edt->Parent(), box->inner);
  EXPECT_EQ(edt->Left, 5);
  // Outside the box its hooks are gone: a part of the form's own is made as any component.
  TTestControl* loose = Child(form.get(), "loose");
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->Parent(), form.get());
  EXPECT_FALSE(reader.OnCreateComponent);
  EXPECT_FALSE(reader.OnAncestorNotFound);
  EXPECT_EQ(ComponentToLayout(form.get()), text);

  // A failed read frees what the reader made and leaves the part where it belongs.
  TTestBox target(nullptr);
  EXPECT_THROW(TReader("object box: TTestBox\n  object Inner: TTestPart\n    Width = x\n  end\nend\n", "BOX")
                   .ReadRootComponent(&target),
               EReadError);
  EXPECT_EQ(target.ComponentCount(), 1);
  EXPECT_EQ(target.Components(0), target.inner);
  EXPECT_EQ(target.inner->ComponentState() & (csLoading | csReading), 0);
}

// Written against an ancestor, a component's own part is its ancestor counterpart's: written
// as "inherited" where it differs, left out where it does not, and read back into the part.
TEST_F(LayoutTest, AComponentsOwnPartIsInheritedFromTheAncestorsCounterpart) {
  auto make = [] {
    auto form = std::make_unique<TTestForm>(nullptr);
    form->SetName("frmQ");
    auto* box = new TTestBox(form.get());
    box->SetName("box");
    box->SetParentComponent(form.get());
    auto* edt = new TTestControl(form.get());
    edt->SetName("edt");
    edt->SetParentComponent(box->inner);
    return form;
  };
  auto ancestor = make();
  auto form = make();
  auto box = [](TComponent* root) { return dynamic_cast<TTestBox*>(root->FindComponent("box")); };
  EXPECT_EQ(ComponentToLayout(form.get(), ancestor.get()), "inherited frmQ: TTestForm\nend\n");
  box(form.get())->inner->Caption = "changed";
  Child(form.get(), "edt")->Left = 9;
  const AnsiString written = ComponentToLayout(form.get(), ancestor.get());
  EXPECT_EQ(written,
            "inherited frmQ: TTestForm\n"
            "  inherited box: TTestBox\n"
            "    inherited Inner: TTestPart\n"
            "      Caption = 'changed'\n"
            "      inherited edt: TTestControl\n"
            "        Left = 9\n"
            "      end\n"
            "    end\n"
            "  end\n"
            "end\n");

  // Read as an inherited form is: the ancestor's layout, then the descendant's over it.
  auto copy = std::make_unique<TTestForm>(nullptr);
  TReader(ComponentToLayout(ancestor.get()), "ANCESTOR").ReadRootComponent(copy.get());
  TReader(written, "DESCENDANT").ReadRootComponent(copy.get());
  EXPECT_EQ(box(copy.get())->inner->Caption, "changed");
  EXPECT_EQ(Child(copy.get(), "edt")->Left, 9);
  EXPECT_EQ(Child(copy.get(), "edt")->Parent(), box(copy.get())->inner);
}

// ---- the text format on its own ----

TEST(LayoutText, ValuesPrintCanonicallyAndParseBack) {
  auto value = [](const AnsiString& text) {
    return ParseLayout("object A\n  V = " + text + "\nend\n", "T").Properties.at(0).Value;
  };
  EXPECT_EQ(value("-12").Int, -12);
  EXPECT_EQ(value("$FF").Int, 255);
  EXPECT_EQ(value("'a' + 'b'#9").Text, "ab\t");
  EXPECT_EQ(value("'It''s'").Text, "It's");
  EXPECT_EQ(value("#65#66").Text, "AB");
  EXPECT_EQ(value("'x'#8364").Wide, u"x\u20AC");
  EXPECT_EQ(value("{0aFF}").Text, AnsiString("\x0A\xFF", 2));
  EXPECT_EQ(value("1.25e3").Float, 1250);

  // Canonical texts survive parse and print unchanged.
  const char* canonical[] = {
      "object A\n  V = 0\nend\n",
      "object A\n  V = -3.5\nend\n",
      "object A\n  V = 1e+20\nend\n",
      "object A\n  V = ''\nend\n",
      "object A\n  V = 'a'#13#10'b'\nend\n",
      "object A\n  V = #9'x'\nend\n",
      "object A\n  V = []\nend\n",
      "object A\n  V = [a, b]\nend\n",
      "object A\n  V = ()\nend\n",
      "object A\n  V = <>\nend\n",
      "object A\n  V = {}\nend\n",
      "object A\n  V = (\n    1\n    (\n      'x')\n    y)\nend\n",
      "object A\n  V = <\n    item\n      W = 1\n    end\n    item\n    end>\nend\n",
      "inline x: A\n  V = Form.Comp\n  object y: B\n  end\nend\n",
  };
  for (const char* text : canonical) {
    SCOPED_TRACE(text);
    EXPECT_EQ(PrintLayout(ParseLayout(text, "T")), text);
  }
}

TEST(LayoutText, LongStringsSplitBetweenCharactersNeverInsideOne) {
  TLayoutObject object;
  object.ClassName = "A";
  AnsiString chinese;
  for (int i = 0; i < 40; ++i) chinese += "邮";  // 80 bytes: the 64-byte cut lands on a pair boundary only
  AnsiString odd = "x" + chinese;               // shifts the pairs by one byte
  object.Properties.push_back(TLayoutProperty{"V", TLayoutValue::OfString(odd), 0});
  const AnsiString text = PrintLayout(object);
  const TLayoutObject back = ParseLayout(text, "T");
  EXPECT_EQ(back.Properties.at(0).Value.Text, odd);
  EXPECT_NE(text.find(" +\n"), AnsiString::npos);
  // Every printed line is whole GBK: converting it loses nothing.
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const AnsiString line = text.substr(start, end - start);
    EXPECT_EQ(WideToAnsi(AnsiToWide(line)), line);
    start = end + 1;
  }
}

TEST(LayoutText, WideStringsKeepWhatGbkCannotHold) {
  TLayoutObject object;
  object.ClassName = "A";
  TLayoutValue v;
  v.Kind = TLayoutValueKind::WideString;
  v.Wide = u"邮\u00E9\u2603\U0001F600'";
  object.Properties.push_back(TLayoutProperty{"V", v, 0});
  const AnsiString text = PrintLayout(object);
  const TLayoutValue back = ParseLayout(text, "T").Properties.at(0).Value;
  EXPECT_EQ(back.Kind, TLayoutValueKind::WideString);
  EXPECT_EQ(back.Wide, v.Wide);
}

TEST(LayoutText, SyntaxErrorsGiveTheLine) {
  const BadLayoutCase cases[] = {
      {"thing A\nend\n", "T line 1: 'object' expected"},
      {"object A\n  V =\nend\n", "T line 3: Value expected"},
      {"object A\n  V = 12abc\nend\n", "T line 2: Invalid number 12a"},
      {"object A\n  V = [a b]\nend\n", "T line 2: ',' or ']' expected"},
      {"object A\n  V = <\n    thing\n  >\nend\n", "T line 3: 'item' or '>' expected"},
      {"object A\n  V = 'a' +\nend\n", "T line 3: String expected"},
      {"object A\n  V = #99999\nend\n", "T line 2: Invalid character code #99999"},
      {"object A\nend\nobject B\nend\n", "T line 3: Text after the end of the object"},
  };
  for (const BadLayoutCase& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseLayout(c.text, "T");
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
}

}  // namespace
